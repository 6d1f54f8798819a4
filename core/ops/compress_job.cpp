// The "compress" job: the archive tool writes the ZIP, journaled as the file
// it created. A file already at the ZIP's path goes to the Trash first, so
// nothing the user had is lost by writing over it.
#include "core/archive/archive_jobs.h"
#include "core/ops/job_runner.h"
#include "platform/trash.h"

namespace tessel {

JobOutcome run_compress_job(const JobSpec& spec, JobProgress& progress) {
  auto outcome = compress_job(
      spec.sources, spec.dest, progress.cancel_flag(),
      [&](uint64_t done, const std::string& current) { progress.advance(done, current); },
      [](const std::string& existing) -> Result<Ok> {
        auto trashed = platform::move_to_trash(existing);
        if (!trashed) return fail(trashed.error());
        return Ok{};
      });
  if (!outcome) return fail(std::move(outcome).error());
  JobResult result;
  if (outcome->created) result.record = CreateRecord{*outcome->created};
  result.error = outcome->error;
  return result;
}

}  // namespace tessel
