// The entry of the desktop module: `tessel serve …`, `tessel open-with PATH`
// and `tessel [FOLDER]`.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/json.h"
#include "platform/stop_signals.h"
#include "shell/gtk/desktop_app.h"
#include "shell/open_with/open_with.h"
#include "shell/http/serve.h"

namespace {

// With TESSEL_TEST_HOOKS=1 the tests get one extra command, `test_emit`
// {channel, payload}, which sends an event as a job or search would.
void add_test_hooks(tessel::Backend& backend) {
  const char* on = std::getenv("TESSEL_TEST_HOOKS");
  if (!on || std::string(on) != "1") return;
  backend.add("test_emit", [](const tessel::Call& call) -> tessel::CommandResult {
    auto args = call.args.decode<std::string, std::string>("channel", "payload");
    if (!args) return tessel::fail(args.error());
    auto& [channel, payload] = *args;
    call.backend.events().emit(channel, payload);
    return std::string("null");
  });
}

int serve(const std::vector<std::string>& words) {
  tessel::http::ServeOptions options;
  std::string error;
  if (!tessel::http::parse_serve_args(words, options, error)) {
    std::fprintf(stderr, "tessel serve: %s\nusage: tessel serve [--port N] [FOLDER]\n", error.c_str());
    return 2;
  }
  // Blocked before the backend's threads start, so that only the server's
  // signal thread takes them.
  tessel::platform::block_stop_signals();
  tessel::Backend backend(options.launch_args);
  add_test_hooks(backend);
  backend.start();
  return tessel::http::run_serve(backend, options);
}

int window(const std::vector<std::string>& words) {
  tessel::WindowOptions options;
  for (const auto& w : words) {
    if (w == "--automation") options.automation = true;
    if (!w.empty() && w[0] != '-') options.args.push_back(w);
  }
  options.prepare = add_test_hooks;
  return tessel::run_window(options);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tessel_desktop_main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  int status = 0;
  if (!words.empty() && words[0] == "open-with") {
    status = tessel::run_open_with(argc, argv);
  } else if (!words.empty() && words[0] == "serve") {
    status = serve({words.begin() + 1, words.end()});
  } else {
    status = window(words);
  }
  // Closing the window (or stopping the server) ends the process at once:
  // calls under way and queued jobs are dropped, as they are not kept.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
