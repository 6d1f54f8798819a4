/*
 * Measures a job and then runs the operation for its kind. run_job first makes the kind's
 * prechecks, and for copy, move and sync it recovers leftover hidden copies. It then takes the
 * job's policy, defaulting to KeepBoth, and dispatches by kind. A resumed copy or move first
 * finishes in place what the killed process had noted (resume_copy, resume_move), then hands the
 * remaining sources to the ordinary operation and joins both undo records into one.
 */
#include "core/ops/job_runner.h"

#include "core/measure/measure_tree.h"
#include "core/ops/delete_measure.h"
#include "core/ops/file_jobs.h"
#include "core/ops/job_resume.h"
#include "core/ops/temporaries.h"
#include "platform/fs.h"

namespace tessel {

// Copy and move total their sources' bytes, and delete also keeps its per-source weights and any
// refusal. Every other kind gets a total of 0.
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
      // The order of the checks decides which message is shown. A sync with neither sources nor a
      // dest gets "No source folder", while an extract missing both gets "No destination folder".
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
    // Trash and delete are not checked here, so an empty source list passes through.
    case JobKind::Trash:
    case JobKind::Delete:
      break;
  }
  return std::nullopt;
}

// A trash or delete taken up after a kill: what it had done is gone already.
std::vector<std::string> still_there(const JobSpec& spec) {
  // A job that is not resumed gets its sources unchanged, whether they exist or not. Links are not
  // followed, so a dangling link still counts as there.
  if (!spec.resumed) return spec.sources;
  std::vector<std::string> out;
  for (const auto& source : spec.sources) {
    if (platform::node_info(source, platform::FollowLinks::No)) out.push_back(source);
  }
  return out;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
  // The elements are moved out; `from` keeps its size but holds moved-from values.
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

JobResult resumed_copy(const JobSpec& spec, ConflictPolicy policy, JobProgress& progress) {
  CopyRecord record;
  ResumedPart part = resume_copy(spec, record, progress);
  // When the resume part fails, the ordinary copy does not run, but what the resume part did is
  // still returned so it can be undone.
  if (part.error) return JobResult{UndoRecord(std::move(record)), std::move(part.error)};
  auto [rest, error] = copy_all(part.remaining, *spec.dest, policy, progress, spec.choices);
  append(record.created, rest.created);
  append(record.replaced, rest.replaced);
  // std::map::merge leaves a key that the resumed part already stamped with its first value.
  record.stamps.merge(rest.stamps);
  return JobResult{UndoRecord(std::move(record)), std::move(error)};
}

JobResult resumed_move(const JobSpec& spec, ConflictPolicy policy, JobProgress& progress) {
  MoveRecord record;
  ResumedPart part = resume_move(spec, record, progress);
  if (part.error) return JobResult{UndoRecord(std::move(record)), std::move(part.error)};
  JobResult rest = move_job(part.remaining, *spec.dest, policy, progress, spec.choices);
  // Only a MoveRecord's moves, replaced and emptied items are joined in; any other kind of record
  // is dropped.
  if (rest.record) {
    if (auto* moved = std::get_if<MoveRecord>(&*rest.record)) {
      append(record.moves, moved->moves);
      append(record.replaced, moved->replaced);
      append(record.emptied, moved->emptied);
    }
  }
  return JobResult{UndoRecord(std::move(record)), std::move(rest.error)};
}

}  // namespace

JobOutcome run_job(const JobSpec& spec, const JobMeasure& measure, JobProgress& progress) {
  // A precheck message is a hard failure, and there is nothing to undo.
  if (auto failure = precheck(spec)) return fail(std::move(*failure));
  // Hidden copies a killed process left (where a file system has no files
  // without a name) go before new ones are made.
  if (spec.kind == JobKind::Copy || spec.kind == JobKind::Move || spec.kind == JobKind::Sync) recover_temporaries();
  const ConflictPolicy policy = spec.policy.value_or(ConflictPolicy::KeepBoth);
  switch (spec.kind) {
    case JobKind::Copy:
      if (spec.resumed) return resumed_copy(spec, policy, progress);
      return copy_job(spec.sources, *spec.dest, policy, progress, spec.choices);
    case JobKind::Move:
      if (spec.resumed) return resumed_move(spec, policy, progress);
      return move_job(spec.sources, *spec.dest, policy, progress, spec.choices);
    case JobKind::Trash: return trash_job(still_there(spec), &progress.cancel_flag());
    case JobKind::Delete:
      // Nothing is removed when a source holds another mounted drive.
      if (measure.refusal) return fail(*measure.refusal);
      // The weights follow spec.sources one by one, and the filtered list no longer matches them,
      // so none are passed.
      if (spec.resumed) return delete_job(still_there(spec), {}, progress);
      return delete_job(spec.sources, measure.weights, progress);
    case JobKind::Extract: return run_extract_job(spec, progress);
    case JobKind::Compress: return run_compress_job(spec, progress);
    case JobKind::Sync: return run_sync_job(spec, progress);
  }
  // This is reached only for a value outside the JobKind enum.
  return fail(std::string("Unknown job"));
}

}  // namespace tessel
