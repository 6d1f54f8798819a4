// The "compress" job. Not built yet: the job ends in "error" with this message.
#include "core/ops/job_runner.h"

namespace tessel {

JobOutcome run_compress_job(const JobSpec&, JobProgress&) {
  return fail(std::string("Compressing isn't available in this version of Tessel."));
}

}  // namespace tessel
