// The entry of the desktop module: `tessel open-with PATH` and
// `tessel [FOLDER]`.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/json.h"
#include "app/test_hooks.h"
#include "shell/gtk/desktop_app.h"
#include "shell/open_with/open_with.h"

namespace {

int window(const std::vector<std::string>& words) {
  tessel::WindowOptions options;
  for (const auto& w : words) {
    if (w == "--automation") options.automation = true;
    if (!w.empty() && w[0] != '-') options.args.push_back(w);
  }
  options.prepare = tessel::add_test_hooks;
  return tessel::run_window(options);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tessel_desktop_main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  int status = 0;
  if (!words.empty() && words[0] == "open-with") {
    status = tessel::run_open_with(argc, argv);
  } else {
    status = window(words);
  }
  // Closing the window ends the process at once:
  // calls under way and queued jobs are dropped, as they are not kept.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
