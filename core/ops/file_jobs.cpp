/*
 * Carries out the copy, move, trash and permanent-delete jobs over a list of sources, each
 * stopping at the first failure or cancel and handing back what it did so far as an undo record. A
 * plain copy goes source by source through resolve_target, which asks choose_target for a target
 * and notes that choice with TargetNotes before anything is written. The choice is a free name
 * next to the source, a skip, a keep-both name, or the existing item trashed for replace. Merges
 * and per-item choices go through copy_into instead, and moves go item by item to move_into.
 * Delete advances progress by byte weights measured beforehand.
 */
#include "core/ops/file_jobs.h"

#include "core/entries/entry.h"
#include "core/ops/job_record.h"
#include "core/ops/merge.h"
#include "core/ops/op_paths.h"
#include "core/ops/transfer.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "base/words.h"

namespace tessel {

namespace {

// Links are followed, so a link to a folder counts as a folder; a missing or unreadable path does
// not.
bool is_folder(const std::string& path) {
  auto info = platform::node_info(path, platform::FollowLinks::Yes);
  return info && info->type == platform::NodeType::Folder;
}

}  // namespace

// The source's own folder is `dest`: by text, or by real path when a link
// makes two texts name one folder (a copy must never land on its source).
bool already_there(const std::string& source, const std::string& dest) {
  std::string parent = parent_folder(source);
  // With no parent folder to compare against, the source can't already be in dest.
  if (parent.empty()) return false;
  if (same_path(parent, dest)) return true;
  // The text check misses a link or a differently written path that names the same folder. Both
  // paths must resolve before they can match, so a dest that doesn't exist yet never matches here.
  auto real_parent = platform::real_path(parent);
  auto real_dest = platform::real_path(dest);
  return real_parent && real_dest && *real_parent == *real_dest;
}

namespace {

Result<std::optional<std::string>> choose_target(const std::string& source, const std::string& dest,
                                                 ConflictPolicy policy, std::vector<std::string>& replaced,
                                                 const platform::DirHandle* into) {
  std::string name = last_component(source);
  // An empty last component, as for "/", leaves no name to place, so the copy fails outright.
  if (name.empty()) return fail("Can't copy " + lossy_utf8(source));
  // Checked before the inside-itself test and the policy, so a copy next to itself always gets a
  // fresh name. For example, report.txt copied into its own folder becomes "report (2).txt" even
  // under Replace or Skip.
  if (already_there(source, dest)) return std::optional<std::string>(free_name(dest, name));
  // Only a folder can hold dest, so the check is made for folders alone.
  if (is_folder(source) && is_inside_itself(source, dest)) {
    return fail("Can't put " + lossy_utf8(name) + " inside itself.");
  }
  std::string target = join_path(dest, name);
  if (!name_taken(target)) return std::optional<std::string>(target);
  switch (policy) {
    case ConflictPolicy::KeepBoth:
    // Merge is treated as keep-both here; copy_all sends merges to copy_into instead.
    case ConflictPolicy::Merge: return std::optional<std::string>(free_name(dest, name));
    // An empty optional means the source is skipped, and the caller moves on without copying.
    case ConflictPolicy::Skip: return std::optional<std::string>();
    case ConflictPolicy::Replace: break;
  }
  // The item to replace holds the source itself (copying d/x/x into d):
  // trashing it would take the source along.
  if (is_inside_itself(target, source)) {
    return fail("Couldn't replace " + lossy_utf8(name) + ": it holds the item being copied or moved");
  }
  // With the open handle of dest, the existing item is trashed by name within that folder rather
  // than by path.
  auto trashed = into != nullptr ? platform::move_to_trash(*into, name) : platform::move_to_trash(target);
  if (!trashed) return fail("Couldn't replace " + lossy_utf8(name) + ": " + trashed.error());
  // Listed only after the trashing succeeded, so undo restores exactly what went to the Trash.
  replaced.push_back(target);
  return std::optional<std::string>(target);
}

}  // namespace

Result<std::optional<std::string>> resolve_target(const std::string& source, const std::string& dest,
                                                  ConflictPolicy policy, std::vector<std::string>& replaced,
                                                  const platform::DirHandle* into) {
  auto target = choose_target(source, dest, policy, replaced, into);
  // Noted before anything is written there, so that a job taken up after a
  // kill finishes into the same place.
  if (target && *target) {
    // Only a chosen target is noted: skips and failures leave no note, and nothing is recorded
    // when no TargetNotes is current.
    if (TargetNotes* notes = TargetNotes::current()) notes->chose(source, **target);
  }
  return target;
}

std::pair<CopyRecord, std::optional<std::string>> copy_all(const std::vector<std::string>& sources,
                                                           const std::string& dest, ConflictPolicy policy,
                                                           JobProgress& progress, const ConflictChoices& choices,
                                                           const platform::DirHandle* into) {
  CopyRecord record;
  // Answers chosen item by item (a merge among them) go the merge's way.
  const bool merging = policy == ConflictPolicy::Merge || !choices.empty();
  for (const auto& source : sources) {
    // Checked before each source, so a cancel still returns the earlier copies in the record for
    // undo.
    if (auto cancel = progress.check_cancel()) return {std::move(record), std::move(cancel)};
    if (merging) {
      // copy_into fills the record itself; a returned value is the error that ends the job.
      if (auto failed = copy_into(source, dest, policy, choices, record, progress)) {
        return {std::move(record), std::move(failed)};
      }
      continue;
    }
    auto target = resolve_target(source, dest, policy, record.replaced, into);
    if (!target) return {std::move(record), std::move(target).error()};
    if (!*target) continue;
    // Set by the copy call and read before its error is checked, so a target made before a failure
    // is still listed for undo.
    bool made = false;
    auto copied = into != nullptr
                      ? copy_item_into(source, *into, last_component(**target), **target, progress, &made)
                      : copy_item(source, **target, progress, &made);
    // Only what this copy made is listed, with how it looked when done:
    // undo deletes it for good unless the user changed it since.
    if (made) {
      record.created.push_back(**target);
      if (auto stamp = stamp_of(**target)) record.stamps[**target] = *stamp;
    }
    // The error is returned only after recording, so the record includes a partly written target.
    if (!copied) return {std::move(record), std::move(copied).error()};
  }
  return {std::move(record), std::nullopt};
}

JobResult copy_job(const std::vector<std::string>& sources, const std::string& dest, ConflictPolicy policy,
                   JobProgress& progress, const ConflictChoices& choices) {
  auto [record, error] = copy_all(sources, dest, policy, progress, choices);
  return JobResult{UndoRecord(std::move(record)), std::move(error)};
}

JobResult move_job(const std::vector<std::string>& sources, const std::string& dest, ConflictPolicy policy,
                   JobProgress& progress, const ConflictChoices& choices) {
  MoveRecord record;
  for (const auto& source : sources) {
    if (auto cancel = progress.check_cancel()) return JobResult{UndoRecord(std::move(record)), std::move(cancel)};
    // move_into adds to the MoveRecord as it goes, so a failure still returns the moves already
    // done.
    if (auto failed = move_into(source, dest, policy, choices, record, progress)) {
      return JobResult{UndoRecord(std::move(record)), std::move(failed)};
    }
  }
  return JobResult{UndoRecord(std::move(record)), std::nullopt};
}

JobResult trash_job(const std::vector<std::string>& sources, const std::atomic<bool>* cancel) {
  TrashRecord record;
  for (const auto& source : sources) {
    if (cancel && cancel->load()) {
      // When nothing has been trashed yet, no undo record is returned, only the cancel message.
      if (record.paths.empty()) return JobResult{std::nullopt, std::string(kCancelled)};
      return JobResult{UndoRecord(std::move(record)), std::string(kCancelled)};
    }
    auto trashed = platform::move_to_trash(source);
    if (!trashed) {
      return JobResult{UndoRecord(std::move(record)),
                       "Couldn't move " + display_name(source) + " to the " + std::string(words().trash) + ": " + trashed.error()};
    }
    // Added only after a successful move, so undo restores just these. For example, trashing t1,
    // t2 and a missing t3 ends with two paths recorded and an error naming t3.
    record.paths.push_back(source);
  }
  return JobResult{UndoRecord(std::move(record)), std::nullopt};
}

JobOutcome delete_job(const std::vector<std::string>& sources, const std::vector<uint64_t>& weights,
                      JobProgress& progress) {
  for (size_t i = 0; i < sources.size(); ++i) {
    if (auto cancel = progress.check_cancel()) return fail(std::move(*cancel));
    // The first failed removal ends the job; the sources before it are already gone for good.
    if (auto removed = remove_path(sources[i]); !removed) return fail(io_error_message(removed.error(), sources[i]));
    // An index past the end of weights adds 0, so a short weights vector is never read out of
    // range. With weights {3, 0} for a.txt and tree, done ends at 3.
    progress.advance(i < weights.size() ? weights[i] : 0, sources[i]);
  }
  return JobResult{};
}

std::vector<std::string> conflicts(const std::vector<std::string>& sources, const std::string& dest) {
  std::vector<std::string> out;
  for (const auto& source : sources) {
    std::string name = last_component(source);
    // Sources with no last component, such as "/", are left out.
    if (name.empty()) continue;
    // Links are followed, so a dangling link in dest is not a conflict.
    if (exists_following(join_path(dest, name))) out.push_back(lossy_utf8(name));
  }
  return out;
}

}  // namespace tessel
