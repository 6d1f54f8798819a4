// A child process with its output captured, shared by run_program and
// run_helper on Windows.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform::win32 {

struct ChildRun {
  int status = -1;
  bool killed = false;  // ended by `should_stop` or the time limit
  std::string out;
  std::string err;
};

// Runs `path` with `args` (in `cwd` when given), its standard input empty,
// its output and errors captured, no window of its own. It and any process
// it starts belong to a job that ends with it: when `should_stop` answers
// true (asked about every 10 ms) or `timeout_ms` (when positive) passes,
// the whole job is ended. Fails only when the program can't be started.
SysResult<ChildRun> run_child(const std::wstring& path, const std::vector<std::string>& args,
                              const std::optional<std::string>& cwd, const std::function<bool()>& should_stop,
                              int timeout_ms, const std::vector<std::pair<std::wstring, std::wstring>>& env_changes);

}  // namespace tessel::platform::win32
