// The front doors that need large libraries live in shared modules that
// the executable carries inside itself and loads only when asked for:
// the desktop module (the window and the "Open with" chooser: GTK and
// WebKitGTK) and the serve module (`tessel serve`: the HTTP server and its
// TLS and compression libraries). `tessel --version`, `call` and `rpc`
// load neither.
#pragma once

namespace tessel {

// Load the module and run its entry with the whole command line. When it
// cannot be loaded, print "error while running Tessel" and the cause on
// standard error and return 1.
int run_desktop_module(int argc, char** argv);
int run_serve_module(int argc, char** argv);

}  // namespace tessel
