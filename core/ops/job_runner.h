// The job runner: the measuring pass and the operation of each job kind.
// Each kind has one function; the archive kinds (extract, compress) and sync
// live in their own files and plug in here.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/job_progress.h"
#include "core/ops/job_result.h"
#include "core/ops/job_spec.h"

namespace tessel {

struct JobMeasure {
  uint64_t total = 0;             // the job's total, in its progress unit
  std::vector<uint64_t> weights;  // delete: the bytes below each source
  // delete: why it must not start (a mounted drive inside a source)
  std::optional<std::string> refusal;
};

// Copy and move measure their sources' bytes; delete measures each source's
// bytes (its progress advances by them as each source goes) and looks for
// mount points below them (measure_delete); other kinds measure nothing. Stops early, with what it has, when `cancel` is set.
JobMeasure measure_job(const JobSpec& spec, const std::atomic<bool>& cancel);

// Runs the job's operation. The checks every kind makes before any work
// ("No destination folder", …) are hard failures here.
JobOutcome run_job(const JobSpec& spec, const JobMeasure& measure, JobProgress& progress);

// One function per kind that is built elsewhere.
JobOutcome run_extract_job(const JobSpec& spec, JobProgress& progress);
JobOutcome run_compress_job(const JobSpec& spec, JobProgress& progress);
JobOutcome run_sync_job(const JobSpec& spec, JobProgress& progress);

}  // namespace tessel
