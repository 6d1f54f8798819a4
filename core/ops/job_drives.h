// The drives (file systems, by device id) a job reads and writes: its
// sources' and its destination's. Two jobs on different drives may run at
// the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ops/job_spec.h"

namespace tessel {

// Sorted, without repeats; empty when a path's drive can't be told (such a
// job is taken to share a drive with every other).
std::vector<uint64_t> job_drives(const JobSpec& spec);

}  // namespace tessel
