// Starting other programs. Arguments always reach the program one by one,
// exactly as given: nothing here goes through a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

struct SpawnRequest {
  std::string program;             // a name looked up on PATH, or a path holding a "/"
  std::vector<std::string> args;   // each reaches the program as one argument
  std::optional<std::string> cwd;  // the working folder; this process's own when absent
};

// The program a name stands for, the one lookup every start of a program
// uses: a name holding a "/" is taken as it is; any other is looked up in
// the absolute folders of PATH, in order (neither the current folder nor a
// relative entry is ever searched; an unset PATH means
// /usr/local/bin:/usr/bin:/bin). Only executable regular files count.
// Fails with "not found", or "permission denied" when the only match is a
// file that may not be executed.
SysResult<std::string> find_program(const std::string& name);

// Starts the program detached, the way a desktop launches one: in a session
// of its own, standard input and output on /dev/null, no descriptor of ours
// inherited, signals at their defaults, this process's environment (PWD set
// to the working folder when one is given). It is never waited for and
// leaves no zombie: an intermediate child starts it and exits at once, so
// the program belongs to init. Answers once the program has been executed,
// or the failure: "program not found", or the system's error (a missing
// working folder, a file that cannot be executed).
Status<SysError> spawn_detached(const SpawnRequest& request);

struct HelperResult {
  int status = -1;  // exit status; -1 when it was killed or died of a signal
  std::string out;  // its standard output
};

// Runs a short-lived helper (xdg-mime, dbus-send) to its end and captures
// its standard output; a helper still running after `timeout_ms` is killed
// with its process group. Fails like spawn_detached when it cannot start.
SysResult<HelperResult> run_helper(const SpawnRequest& request, int timeout_ms);

// The path of this process's own executable.
std::string self_executable();

// `path` made absolute against the current folder (not normalised).
std::string absolute_path(const std::string& path);

// The user's login shell: $SHELL, else the password database, else /bin/sh.
std::string user_shell();

// The value of an environment variable; nullopt when unset or empty.
std::optional<std::string> env_value(const char* name);

}  // namespace tessel::platform
