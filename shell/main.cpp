// The executable's entry point: picks the front door from the command line.
//   tessel --version            the version line
//   tessel rpc [FOLDER…]        JSON lines on stdin/stdout
//   tessel call NAME [ARGS]     one call, its answer on stdout
//   tessel serve [--port N] [FOLDER]   the page for a browser, on loopback
//   tessel [FOLDER]             the desktop window
//   tessel open-with PATH       the "Open with" chooser
// The window and the chooser live in the desktop module, the server in the
// serve module; each is loaded only here.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/version.h"
#include "platform/process_args.h"
#include "shell/modules/module_loader.h"
#include "shell/stdio/stdio_door.h"

namespace {

// Arguments after the sub-command word that do not begin with "-".
std::vector<std::string> launch_args(int argc, char** argv, int first) {
  std::vector<std::string> out;
  for (int i = first; i < argc; ++i) {
    if (argv[i][0] != '-') out.emplace_back(argv[i]);
  }
  return out;
}

int usage() {
  std::fputs(
      "usage: tessel [FOLDER]\n"
      "       tessel serve [--port N] [FOLDER]\n"
      "       tessel rpc [FOLDER...]\n"
      "       tessel call NAME [ARGS_JSON]\n"
      "       tessel --version\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as UTF-8, whatever the system's own form (UTF-16 on Windows).
  std::vector<std::string> words = tessel::platform::command_line_arguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(words.size());
  argv = pointers.data();
  std::string sub = argc > 1 ? argv[1] : "";
  if (sub == "--version") {
    std::printf("%s %s\n", tessel::kProductName, tessel::kVersion);
    return 0;
  }
  if (sub == "rpc") {
    tessel::Backend backend(launch_args(argc, argv, 2));
    backend.start();
    return tessel::run_rpc(backend);
  }
  if (sub == "call") {
    if (argc < 3 || argc > 4) return usage();
    // One call: one pool thread runs it (searches and jobs have their own).
    tessel::Backend backend({}, 1);
    backend.start();
    return tessel::run_call(backend, argv[2], argc == 4 ? argv[3] : "{}");
  }
  if (sub == "serve") return tessel::run_serve_module(argc, argv);
  if (sub == "--help" || sub == "-h") {
    usage();
    return 0;
  }
  return tessel::run_desktop_module(argc, argv);
}
