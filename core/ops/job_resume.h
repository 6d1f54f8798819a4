// Taking up a copy or move a killed process had started. Each source with a
// noted target that exists is finished in place: files already there whole
// and identical (size and last-write time, which a copy keeps) are not
// copied again, the rest is merged in. A resumed move removes a source file
// only once its copy there is whole and flushed to the disk. Sources without
// a noted target, or whose target is gone, are left to the ordinary run,
// which then resolves the same name the killed process had chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ops/job_progress.h"
#include "core/ops/job_spec.h"
#include "core/ops/undo_entry.h"

namespace tessel {

struct ResumedPart {
  std::vector<std::string> remaining;  // the sources the ordinary run still does
  std::optional<std::string> error;    // the failure that stops the job
};

ResumedPart resume_copy(const JobSpec& spec, CopyRecord& record, JobProgress& progress);
ResumedPart resume_move(const JobSpec& spec, MoveRecord& record, JobProgress& progress);

}  // namespace tessel
