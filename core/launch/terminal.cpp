#include "core/launch/terminal.h"

#include <algorithm>

#include "core/launch/launch.h"

namespace tessel {

namespace {

constexpr const char* kProgramNotFound = "program not found";

// The script run_command hands to sh: the typed text comes in as $1;
// `command eval` keeps a syntax error in it from ending the shell.
constexpr const char* kRunAndStay = "command eval \"$1\"; exec \"${SHELL:-/bin/sh}\"";

// Starts the first terminal found (other than `skip`) with `args` after
// "-e", in `folder`.
Status<std::string> start_in_terminal(const std::vector<std::string>& args, const std::string& folder,
                                      const std::string& skip = {}) {
  auto terminals = terminal_candidates(Terminals::WithXterm);
  terminals.erase(std::remove(terminals.begin(), terminals.end(), skip), terminals.end());
  if (terminals.empty()) return fail(std::string(kProgramNotFound));
  std::vector<std::string> argv = {"-e"};
  argv.insert(argv.end(), args.begin(), args.end());
  return start_program({terminals.front(), argv, folder});
}

// The user's shell in a terminal; `skip` is a terminal that just failed.
Status<std::string> console(const std::string& folder, const std::string& skip = {}) {
  return start_in_terminal({platform::user_shell()}, folder, skip);
}

}  // namespace

std::vector<std::string> terminal_candidates(Terminals which) {
  std::vector<std::string> names;
  if (auto t = platform::env_value("TERMINAL")) names.push_back(*t);
  names.push_back("x-terminal-emulator");
  if (which == Terminals::WithXterm) names.push_back("xterm");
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
    // A missing or failing desktop terminal is no error: the console opens
    // instead, in another terminal when the desktop's own would not start.
    auto desktop = terminal_candidates(Terminals::DesktopOnly);
    if (desktop.empty()) return console(folder);
    auto started = start_program({desktop.front(), {}, folder});
    if (started) return Ok{};
    auto fallback = console(folder, desktop.front());
    // With no other terminal to fall back on, the desktop terminal's own
    // failure (a missing folder, say) says more than "program not found".
    if (!fallback && fallback.error() == kProgramNotFound) return started;
    return fallback;
  }
  return console(folder);
}

Status<std::string> run_command(const std::string& cwd, const std::string& command) {
  return start_in_terminal({"/bin/sh", "-c", kRunAndStay, "sh", command}, cwd);
}

}  // namespace tessel
