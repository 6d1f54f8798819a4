#include "core/launch/terminal.h"

#include <algorithm>

#include "core/launch/launch.h"

namespace tessel {

namespace {

constexpr const char* kProgramNotFound = "program not found";

// The script run_command hands to sh: the typed text comes in as $1.
constexpr const char* kRunAndStay = "eval \"$1\"; exec \"${SHELL:-/bin/sh}\"";

// Starts the first terminal found with `args` after "-e", in `folder`.
Status<std::string> start_in_terminal(const std::vector<std::string>& args, const std::string& folder) {
  auto terminals = terminal_candidates(true);
  if (terminals.empty()) return fail(std::string(kProgramNotFound));
  std::vector<std::string> argv = {"-e"};
  argv.insert(argv.end(), args.begin(), args.end());
  return start_program({terminals.front(), argv, folder});
}

Status<std::string> console(const std::string& folder) {
  return start_in_terminal({platform::user_shell()}, folder);
}

}  // namespace

std::vector<std::string> terminal_candidates(bool with_xterm) {
  std::vector<std::string> names;
  if (auto t = platform::env_value("TERMINAL")) names.push_back(*t);
  names.push_back("x-terminal-emulator");
  if (with_xterm) names.push_back("xterm");
  std::vector<std::string> found;
  for (const auto& name : names) {
    auto path = platform::find_program(name);
    if (path && std::find(found.begin(), found.end(), *path) == found.end()) found.push_back(*path);
  }
  return found;
}

Status<std::string> terminal_here(const std::string& folder, const std::optional<std::string>& shell) {
  const std::string choice = shell.value_or("auto");
  if (choice == "powershell") {
    auto pwsh = platform::find_program("pwsh");
    if (!pwsh) return fail(std::string(kProgramNotFound));
    return start_in_terminal({*pwsh, "-NoExit"}, folder);
  }
  if (choice == "auto" || choice == "wt") {
    auto desktop = terminal_candidates(false);
    if (!desktop.empty() && start_program({desktop.front(), {}, folder})) return Ok{};
    // A missing or failing desktop terminal is no error: the console opens instead.
  }
  return console(folder);
}

Status<std::string> run_command(const std::string& cwd, const std::string& command) {
  return start_in_terminal({"/bin/sh", "-c", kRunAndStay, "sh", command}, cwd);
}

}  // namespace tessel
