// Terminals: a terminal window in a folder, and a typed command run in one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tessel {

// Starts a terminal whose working folder is `folder`, by the shell choice
// (null means "auto"), compared exactly:
//   "auto", "wt"   the desktop's terminal ($TERMINAL, else x-terminal-emulator)
//                  with its own default shell; if it is missing or cannot be
//                  started, the console below instead
//   "powershell"   pwsh in a terminal; no fall-back ("program not found")
//   anything else  the console: a terminal ($TERMINAL, x-terminal-emulator,
//                  else xterm) running the user's shell
Status<std::string> terminal_here(const std::string& folder, const std::optional<std::string>& shell);

// Runs `command` exactly as typed in a terminal whose working folder is
// `cwd`; the terminal stays open on the user's shell afterwards. The text is
// handed to `sh -c` as one argument and evaluated there, so a syntax error
// is shown in the terminal instead of closing it.
Status<std::string> run_command(const std::string& cwd, const std::string& command);

enum class Terminals { DesktopOnly, WithXterm };

// The terminals to try, in order, found on PATH: $TERMINAL when set, then
// x-terminal-emulator, then (with Terminals::WithXterm) xterm.
std::vector<std::string> terminal_candidates(Terminals which);

}  // namespace tessel
