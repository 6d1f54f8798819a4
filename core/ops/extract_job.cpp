// The "extract" job: the archive tool's extraction, put in place only when
// whole. A new folder is journaled as created; into an existing folder the
// job journals what it added and what it sent to the Trash to make room, as
// a copy with "replace" does, so undo removes the one and restores the other.
#include "core/archive/archive_jobs.h"
#include "core/entries/entry.h"
#include "core/ops/job_runner.h"
#include "core/ops/transfer.h"
#include "core/ops/undo.h"
#include "core/paths/path_text.h"
#include "platform/trash.h"

namespace tessel {

JobOutcome run_extract_job(const JobSpec& spec, JobProgress& progress) {
  auto outcome = extract_job(
      spec.sources, spec.dest, spec.members, progress.cancel_flag(),
      [&](uint64_t done, const std::string& current) { progress.advance(done, current); },
      [](const platform::DirHandle& folder, const std::string& name, const std::string& existing) -> Result<Ok> {
        auto trashed = platform::move_to_trash(folder, name);
        if (!trashed) return fail("Couldn't replace " + display_name(existing) + ": " + trashed.error());
        return Ok{};
      },
      [](const std::vector<std::string>& paths) -> Result<Ok> {
        auto restored = restore_recycled(paths);
        if (!restored) return fail(std::move(restored).error());
        return Ok{};
      });
  if (!outcome) return fail(std::move(outcome).error());
  JobResult result;
  if (outcome->created) {
    result.record = CreateRecord{*outcome->created};
  } else if (!outcome->added.empty() || !outcome->replaced.empty()) {
    CopyRecord record;
    record.created = std::move(outcome->added);
    record.replaced = std::move(outcome->replaced);
    for (const auto& path : record.created) {
      if (auto stamp = stamp_of(path)) record.stamps[path] = *stamp;
    }
    result.record = std::move(record);
  }
  result.error = outcome->error;
  return result;
}

}  // namespace tessel
