#include "core/ops/job_runner.h"

#include "core/measure/measure_tree.h"
#include "core/ops/delete_measure.h"
#include "core/ops/file_jobs.h"
#include "core/ops/temporaries.h"

namespace tessel {

JobMeasure measure_job(const JobSpec& spec, const std::atomic<bool>& cancel) {
  JobMeasure m;
  switch (spec.kind) {
    case JobKind::Copy:
    case JobKind::Move:
      m.total = measure_tree(spec.sources, cancel).bytes;
      break;
    case JobKind::Delete: {
      DeleteMeasure d = measure_delete(spec.sources, cancel);
      m.weights = std::move(d.weights);
      m.total = d.total;
      m.refusal = std::move(d.refusal);
      break;
    }
    default:
      break;
  }
  return m;
}

namespace {

// The checks made before any work, in each kind's own order.
std::optional<std::string> precheck(const JobSpec& spec) {
  const bool no_dest = !spec.dest.has_value();
  const bool no_sources = spec.sources.empty();
  switch (spec.kind) {
    case JobKind::Copy:
    case JobKind::Move:
      if (no_dest) return "No destination folder";
      break;
    case JobKind::Extract:
      if (no_dest) return "No destination folder";
      if (no_sources) return "No archive";
      break;
    case JobKind::Compress:
      if (no_dest) return "No destination folder";
      if (no_sources) return "Nothing to compress";
      break;
    case JobKind::Sync:
      if (no_sources) return "No source folder";
      if (no_dest) return "No destination folder";
      break;
    case JobKind::Trash:
    case JobKind::Delete:
      break;
  }
  return std::nullopt;
}

}  // namespace

JobOutcome run_job(const JobSpec& spec, const JobMeasure& measure, JobProgress& progress) {
  if (auto failure = precheck(spec)) return fail(std::move(*failure));
  // Hidden copies a killed process left (where a file system has no files
  // without a name) go before new ones are made.
  if (spec.kind == JobKind::Copy || spec.kind == JobKind::Move || spec.kind == JobKind::Sync) recover_temporaries();
  const ConflictPolicy policy = spec.policy.value_or(ConflictPolicy::KeepBoth);
  switch (spec.kind) {
    case JobKind::Copy: return copy_job(spec.sources, *spec.dest, policy, progress, spec.choices);
    case JobKind::Move: return move_job(spec.sources, *spec.dest, policy, progress, spec.choices);
    case JobKind::Trash: return trash_job(spec.sources, &progress.cancel_flag());
    case JobKind::Delete:
      // Nothing is removed when a source holds another mounted drive.
      if (measure.refusal) return fail(*measure.refusal);
      return delete_job(spec.sources, measure.weights, progress);
    case JobKind::Extract: return run_extract_job(spec, progress);
    case JobKind::Compress: return run_compress_job(spec, progress);
    case JobKind::Sync: return run_sync_job(spec, progress);
  }
  return fail(std::string("Unknown job"));
}

}  // namespace tessel
