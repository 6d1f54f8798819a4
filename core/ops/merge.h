// Folder merges: a folder copied or moved onto a folder of the same name
// puts its contents in, and only the items that meet an item of their own
// name are decided one by one (the user's answer for that path, else a
// folder merges again and anything else keeps both). Also the list of
// every such meeting, which the page shows before it asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/job_progress.h"
#include "core/ops/job_spec.h"
#include "core/ops/undo_entry.h"

namespace tessel {

// Whether `source` can go into `target` rather than beside or over it:
// both are real folders (a link is never merged into or out of).
bool mergeable(const std::string& source, const std::string& target);

// The answer for a target that is taken: the one chosen for it, else `fallback`.
ConflictPolicy answer_for(const ConflictChoices& choices, const std::string& target, ConflictPolicy fallback);

// One source copied into `dest` under `policy` (or the answer chosen for its
// target): beside, over or instead of an item of its name, or into it when
// both are folders and the answer is Merge. Adds to `record`; answers the
// failure that stops the job.
std::optional<std::string> copy_into(const std::string& source, const std::string& dest, ConflictPolicy policy,
                                     const ConflictChoices& choices, CopyRecord& record, JobProgress& progress);

// The same for a move; a source already in `dest` stays where it is.
std::optional<std::string> move_into(const std::string& source, const std::string& dest, ConflictPolicy policy,
                                     const ConflictChoices& choices, MoveRecord& record, JobProgress& progress);

// Copies what the folder `from` holds into the existing folder `into`;
// what it made and replaced goes into `record`. The first failure stops it.
std::optional<std::string> merge_copy(const std::string& from, const std::string& into, const ConflictChoices& choices,
                                      CopyRecord& record, JobProgress& progress);

// Moves what the folder `from` holds into the existing folder `into`, then
// removes `from` (and every folder below it) once emptied; those go into
// `record.emptied`, so that undo makes them again.
std::optional<std::string> merge_move(const std::string& from, const std::string& into, const ConflictChoices& choices,
                                      MoveRecord& record, JobProgress& progress);

// One item whose name is taken where it goes: `rel` is its path below the
// destination ("Photos/a.jpg"), then both sides' kind, size and last-write
// time (milliseconds).
struct MergeConflict {
  std::string rel;
  bool is_dir = false;
  uint64_t size = 0;
  int64_t modified = 0;
  bool dest_is_dir = false;
  uint64_t dest_size = 0;
  int64_t dest_modified = 0;
};

// Every source whose name exists in `dest` (following links, as `conflicts`
// does), in order; after a folder that would merge, the items inside it
// that meet one of their name there, depth first (folders meeting folders
// merge again and are not listed).
std::vector<MergeConflict> merge_conflicts(const std::vector<std::string>& sources, const std::string& dest);

}  // namespace tessel
