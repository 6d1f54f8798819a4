// JobSpec: the request for one long file operation, carried by value from
// queue_job to the job worker, and the words that name its kind and policy.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum class JobKind { Copy, Move, Trash, Delete, Extract, Compress, Sync };
// What happens to an item whose name is already taken in the destination.
// Merge puts a folder's contents into the folder already there; for
// anything else it keeps both.
enum class ConflictPolicy { Replace, KeepBoth, Skip, Merge };

// The user's answer for single target paths that already exist (a file met
// inside a merged folder, say), over the job's policy.
using ConflictChoices = std::map<std::string, ConflictPolicy>;

struct JobSpec {
  JobKind kind = JobKind::Copy;
  std::vector<std::string> sources;
  std::optional<std::string> dest;
  std::optional<ConflictPolicy> policy;  // none: copy and move keep both
  std::vector<std::string> members;
  std::vector<std::string> rels;
  std::string label;
  ConflictChoices choices;
  // Each copied file is read back from the disk and compared ("Verify copies").
  bool verify = false;
  // A job taken up again after the process that ran it was killed: where
  // that process had put each source (copy and move), so that what it
  // finished is not done twice.
  bool resumed = false;
  std::map<std::string, std::string> earlier_targets;
};

// "copy", "move", …; nullopt for any other word.
std::optional<JobKind> job_kind_from_word(std::string_view word);
// "replace", "keep_both", "skip", "merge"; nullopt for any other word.
std::optional<ConflictPolicy> policy_from_word(std::string_view word);

// The name shown for a job without a label: "Copy", "Move", "Trash", …
std::string_view display_name(JobKind kind);

// The label the job's events carry after "queued": its own, or the kind's name.
inline std::string job_label(const JobSpec& spec) {
  return spec.label.empty() ? std::string(display_name(spec.kind)) : spec.label;
}

}  // namespace tessel
