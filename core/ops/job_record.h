// The record of one queued or running job under the state folder, so that a
// queue a killed process held is not lost: the next start lists each such
// job as interrupted, and the user resumes or discards it. The record holds
// the job's spec; as a copy or move goes, each source's chosen target is
// appended, so a resumed job finishes into the same place instead of
// starting a second copy beside the first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/job_spec.h"
#include "core/ops/state_records.h"

namespace tessel {

// The record's text for the job `spec`, and back. A target noted after the `JobSpec` is
// read into `earlier_targets`; a torn last note (the process died while
// writing it) is left out. Nothing when the text is not a job record or
// names a path that is not plain and absolute.
std::string job_record_text(const JobSpec& spec);
std::string target_note_text(const std::string& source, const std::string& target);
std::optional<JobSpec> parse_job_record(const std::string& text);

// A job a killed process had queued or was running, claimed by this one.
struct InterruptedJob {
  JobSpec spec;  // `resumed` set, with the targets it had chosen
  std::unique_ptr<OwnRecord> record;
};

// Claims and reads the job records of processes that are gone, in the
// order they were made; an unreadable one is removed with a note.
std::vector<InterruptedJob> interrupted_jobs();

// Where the copy and move code tells which target it chose for a source.
// The job worker sets one for the job running on its thread; without one
// (undo, sync's own copies, tests) nothing is noted.
class TargetNotes {
 public:
  virtual ~TargetNotes() = default;
  virtual void chose(const std::string& source, const std::string& target) = 0;

  // The notes of the job on this thread (null: none), set for its run.
  static TargetNotes* current();
  static void set_current(TargetNotes* notes);
};

}  // namespace tessel
