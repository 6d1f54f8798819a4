// Running a helper program (the archive tool) to its end and capturing what
// it writes. The program is found on PATH and started directly, without a
// shell: every argument reaches it exactly as given, whatever characters it
// holds. Its standard input is /dev/null; its environment is ours with
// LC_ALL=C.UTF-8, so that it prints non-ASCII names as UTF-8.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

// Whether the program may create special files (devices, FIFOs, sockets).
// With Refuse the system call that makes them fails with "Operation not
// permitted" inside the program, so an archive cannot plant a device node
// even when we run as root.
enum class SpecialFiles { Allow, Refuse };

struct ProgramOptions {
  // When set while the program runs, the program is killed and the result
  // says `cancelled`. Checked about every 50 ms.
  const std::atomic<bool>* cancel = nullptr;
  SpecialFiles special_files = SpecialFiles::Allow;
  // When given, asked about every 10 ms while the program runs; true kills
  // the program and the result says `stopped` (a bound on what it writes).
  std::function<bool()> stop_when;
  // The largest file the program may write (RLIMIT_FSIZE); 0: no limit.
  // A program that passes it is killed by SIGXFSZ and the result says
  // `stopped`.
  uint64_t max_file_size = 0;
};

struct ProgramOutput {
  int status = -1;         // exit status; -1 when it ended by a signal
  bool cancelled = false;  // killed because `cancel` was set
  bool stopped = false;    // killed because `stop_when` said so, or past `max_file_size`
  std::string out;         // everything written to standard output
  std::string err;         // everything written to standard error
};

// Runs `program` (a name looked up on PATH, or a path) with `args` and waits
// for it. Fails only when the program cannot be started (not found, not
// executable, no resources); its own failures are in `status` and `err`.
// Safe to call from several threads at once.
SysResult<ProgramOutput> run_program(const std::string& program, const std::vector<std::string>& args,
                                     const ProgramOptions& options = {});

}  // namespace tessel::platform
