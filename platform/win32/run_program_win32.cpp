// The archive tool and other helpers run to their end on Windows. A
// Windows archive can't plant a device node, so SpecialFiles has nothing to
// refuse here; the largest file the program may write has no system limit
// on Windows and is left to `stop_when`.

#include "platform/run_program.h"
#include "platform/spawn.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

SysResult<ProgramOutput> run_program(const std::string& program, const std::vector<std::string>& args,
                                     const ProgramOptions& options) {
  auto path = find_program(program);
  if (!path) return fail(std::move(path).error());
  bool cancelled = false;
  auto should_stop = [&]() {
    if (options.cancel && options.cancel->load()) {
      cancelled = true;
      return true;
    }
    return options.stop_when && options.stop_when();
  };
  auto run = win32::run_child(win32::to_wide(*path), args, std::nullopt, should_stop, 0, {});
  if (!run) return fail(std::move(run).error());
  ProgramOutput out;
  out.status = run->status;
  out.cancelled = run->killed && cancelled;
  out.stopped = run->killed && !cancelled;
  out.out = std::move(run->out);
  out.err = std::move(run->err);
  return out;
}

}  // namespace tessel::platform
