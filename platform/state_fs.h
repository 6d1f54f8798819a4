// Small durable records of this program under the user's state folder, and
// the identity of a process, so that work a killed process left half done
// can be found and finished by the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

// Tessel's own state folder: $XDG_STATE_HOME/tessel, else
// ~/.local/state/tessel. Not created here.
std::string state_folder();

// Who a process is: its id and its start time, so that a process id the
// system has given to another process since is not taken for it.
struct ProcessIdentity {
  uint64_t pid = 0;
  uint64_t start = 0;  // clock ticks after boot
};

ProcessIdentity this_process();

// True when the process is still running (the same pid and start time).
bool process_running(const ProcessIdentity& process);

// Creates `path` exclusively with `bytes` (and its folder and missing
// parents, private to the user), and flushes both the file and its folder
// entry to disk before answering.
SysResult<Ok> write_durable(const std::string& path, const std::string& bytes);

// Appends `bytes` to the file and flushes it to disk.
SysResult<Ok> append_durable(const std::string& path, const std::string& bytes);

// The whole content of a small file.
SysResult<std::string> read_small_file(const std::string& path);

}  // namespace tessel::platform
