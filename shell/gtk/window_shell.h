// The desktop window: GTK3 and WebKitGTK 4.1, showing the embedded page on
// app://tessel/ and carrying its commands and events. GTK types stay in
// this folder.
#pragma once

namespace tessel {

class Backend;

struct WindowOptions {
  // Lets WebKitWebDriver drive the window (tests).
  bool automation = false;
};

// Opens the window and runs until it is closed. Returns the exit status;
// when no window can be made (no display), prints "error while running
// Tessel" on standard error and returns 1.
int run_window(Backend& backend, const WindowOptions& options);

}  // namespace tessel
