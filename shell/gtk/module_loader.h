// The desktop module: the window and `tessel serve`, with GTK, WebKitGTK
// and the HTTP server behind them, built as a shared module that is
// compiled into the executable and loaded only when one of them is asked
// for. `tessel --version`, `call` and `rpc` never load those libraries.
#pragma once

namespace tessel {

// Loads the module and runs its entry with the whole command line. When
// it cannot be loaded, prints "error while running Tessel" and the cause
// on standard error and returns 1.
int run_desktop_module(int argc, char** argv);

}  // namespace tessel
