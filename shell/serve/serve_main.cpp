// The entry of the serve module: `tessel serve [--port N] [FOLDER]`, the
// page for a browser on loopback.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/test_hooks.h"
#include "platform/stop_signals.h"
#include "shell/http/serve.h"

extern "C" __attribute__((visibility("default"))) int tessel_serve_main(int argc, char** argv) {
  // argv[1] is "serve".
  std::vector<std::string> words(argv + 2, argv + argc);
  tessel::http::ServeOptions options;
  std::string error;
  int status = 2;
  if (!tessel::http::parse_serve_args(words, options, error)) {
    std::fprintf(stderr, "tessel serve: %s\nusage: tessel serve [--port N] [FOLDER]\n", error.c_str());
  } else {
    // Blocked before the backend's threads start, so that only the server's
    // signal thread takes them.
    tessel::platform::block_stop_signals();
    tessel::Backend backend(options.launch_args);
    tessel::add_test_hooks(backend);
    backend.start();
    status = tessel::http::run_serve(backend, options);
  }
  // Stopping the server ends the process at once: calls under way and
  // queued jobs are dropped, as they are not kept.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
