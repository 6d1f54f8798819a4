// `tessel [FOLDER|URI…]`: one window per user session. The first start
// opens the window; a later one, while it is open, hands its folders to it
// (each opens in a new tab) and exits. GTK's application on the session
// bus, named after the application identifier, makes this work; without a
// session bus every start opens its own window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessel {

class Backend;

struct WindowOptions {
  // Lets WebKitWebDriver drive the window (tests).
  bool automation = false;
  // The launch arguments: folders, files and file: URIs.
  std::vector<std::string> args;
  // Called on the window's backend before it starts (the tests' commands).
  std::function<void(Backend&)> prepare;
};

// Opens the window, or hands the arguments to the window already open, and
// returns the exit status when done. When no window can be made (no
// display), prints "error while running Tessel" on standard error and
// returns 1.
int run_window(const WindowOptions& options);

}  // namespace tessel
