// The "extract" job: the archive tool's extraction, journaled as the folder
// it created (extracting into an existing folder leaves nothing to undo).
#include "core/archive/archive_jobs.h"
#include "core/ops/job_runner.h"

namespace tessel {

JobOutcome run_extract_job(const JobSpec& spec, JobProgress& progress) {
  auto outcome = extract_job(spec.sources, spec.dest, spec.members, progress.cancel_flag(),
                             [&](uint64_t done, const std::string& current) { progress.advance(done, current); });
  if (!outcome) return fail(std::move(outcome).error());
  JobResult result;
  if (outcome->created) result.record = CreateRecord{*outcome->created};
  result.error = outcome->error;
  return result;
}

}  // namespace tessel
