// The four job kinds that change files in place: copy, move, trash and
// delete, plus copy_all (shared with sync) and the conflict check the page
// makes before it queues a copy or move.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ops/job_progress.h"
#include "core/ops/job_result.h"
#include "core/ops/job_spec.h"
#include "core/ops/undo_entry.h"
#include "platform/dir_handle.h"

namespace tessel {

// Where one source goes in `dest` under `policy`: the target path, or
// nothing when the source is skipped. A replaced item goes to the Trash
// first and its path is added to `replaced`; with `into`, the open handle
// of `dest`, it is taken from that folder.
Result<std::optional<std::string>> resolve_target(const std::string& source, const std::string& dest,
                                                  ConflictPolicy policy, std::vector<std::string>& replaced,
                                                  const platform::DirHandle* into = nullptr);

// True when the folder holding `source` is `dest` (by text or real path).
bool already_there(const std::string& source, const std::string& dest);

// Copies each source into `dest`; stops at the first failure. `choices`
// answers for single targets that exist, over `policy` (see merge.h). With
// `into`, the open handle of `dest`, everything is written into that folder.
std::pair<CopyRecord, std::optional<std::string>> copy_all(const std::vector<std::string>& sources,
                                                           const std::string& dest, ConflictPolicy policy,
                                                           JobProgress& progress, const ConflictChoices& choices = {},
                                                           const platform::DirHandle* into = nullptr);

JobResult copy_job(const std::vector<std::string>& sources, const std::string& dest, ConflictPolicy policy,
                   JobProgress& progress, const ConflictChoices& choices = {});
JobResult move_job(const std::vector<std::string>& sources, const std::string& dest, ConflictPolicy policy,
                   JobProgress& progress, const ConflictChoices& choices = {});
// Stops before the next item once `cancel` is set ("Cancelled"); never
// advances progress.
JobResult trash_job(const std::vector<std::string>& sources, const std::atomic<bool>* cancel = nullptr);
// Removes each source for good; `weights[i]` is what removing source i adds
// to done (its measured bytes). Every failure is a hard failure.
JobOutcome delete_job(const std::vector<std::string>& sources, const std::vector<uint64_t>& weights,
                      JobProgress& progress);

// The names of `sources` already present in `dest` (following links), in
// order; sources without a name are left out; a missing `dest` has none.
std::vector<std::string> conflicts(const std::vector<std::string>& sources, const std::string& dest);

}  // namespace tessel
