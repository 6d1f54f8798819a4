/*
 * Reverses each kind of undo record. undo takes an entry out of the journal and undo_record
 * dispatches on the record's kind; if reversing fails, the entry is put back and whatever was
 * already reversed stays reversed. restore_recycled is shared by copy, move and trash undo: it
 * matches trash items by their former path and restores all of them in one platform call.
 */
#include "core/ops/undo.h"

#include <algorithm>
#include <map>

#include "core/entries/entry.h"
#include "core/ops/job_progress.h"
#include "core/ops/op_paths.h"
#include "core/ops/transfer.h"
#include "core/paths/path_text.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "base/words.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

namespace {

std::string count_text(size_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

Result<std::string> undo_move(const MoveRecord& r) {
  JobProgress progress = JobProgress::silent();
  // Moves are reversed newest first, so a move that depended on an earlier one is undone before
  // it. The first from path that is already taken stops the loop with a failure, and moves undone
  // before it stay undone.
  for (auto it = r.moves.rbegin(); it != r.moves.rend(); ++it) {
    const auto& [from, to] = *it;
    if (exists_following(from)) return fail(display_name(from) + " is back in its old place already.");
    // A missing parent is made again and the result is ignored; if making it fails, move_item then
    // reports the failure.
    if (std::string parent = parent_folder(from); !parent.empty()) (void)platform::make_folders(parent);
    if (auto moved = move_item(to, from, progress); !moved) return fail(std::move(moved).error());
  }
  // The folders a merge left empty and removed come back, empty ones too.
  for (const auto& folder : r.emptied) (void)platform::make_folders(folder);
  // Replaced items come back last, after the moves back have freed the places where they were
  // replaced.
  if (!r.replaced.empty()) {
    if (auto restored = restore_recycled(r.replaced); !restored) return fail(std::move(restored).error());
  }
  return "Moved " + count_text(r.moves.size(), " item", " items") + " back";
}

Result<std::string> undo_copy(const CopyRecord& r) {
  // Copies this undo sends to the Trash are newer there than the items
  // they replaced: those are the ones to bring back.
  std::map<std::string, size_t> trashed_now;
  // Newest made first: when a made folder and files inside it are both listed, a changed file goes
  // to the Trash before remove_path deletes the folder. A copy that is already gone is skipped but
  // still counted in the message.
  for (auto it = r.created.rbegin(); it != r.created.rend(); ++it) {
    if (!exists_following(*it)) continue;
    // A copy the user has changed since holds their work: it goes to the
    // Trash, not away (it still counts as removed).
    auto stamp = r.stamps.find(*it);
    if (stamp != r.stamps.end() && changed_since(*it, stamp->second)) {
      auto trashed = platform::move_to_trash(*it);
      if (!trashed) return fail("Couldn't move " + display_name(*it) + " to the " + std::string(words().trash) + ": " + trashed.error());
      ++trashed_now[*it];
      continue;
    }
    if (auto removed = remove_path(*it); !removed) return fail(io_error_message(removed.error(), *it));
  }
  if (!r.replaced.empty()) {
    // Example: a copy replaced X and sent the old X to the Trash; the user then changed the copied
    // X, so it went to the Trash above and trashed_now holds X once. Restoring X passes over that
    // newer item and brings back the one the copy replaced.
    if (auto restored = restore_recycled(r.replaced, trashed_now); !restored) return fail(std::move(restored).error());
  }
  return "Removed " + count_text(r.created.size(), " copy", " copies");
}

Result<std::string> undo_trash(const TrashRecord& r) {
  if (auto restored = restore_recycled(r.paths); !restored) return fail(std::move(restored).error());
  return "Restored " + count_text(r.paths.size(), " item", " items") + " from the " + std::string(words().trash);
}

Result<std::string> undo_create(const CreateRecord& r) {
  const std::string done = "Removed " + display_name(r.path);
  auto info = platform::node_info(r.path, FollowLinks::Yes);
  // A folder is removed only while it is empty; a folder with content, or one that can't be
  // removed, falls through to the Trash, as does a file with bytes. An empty file is deleted, and
  // a path that is already gone counts as done.
  if (info && info->type == NodeType::Folder) {
    if (platform::remove_empty_folder(r.path)) return done;
  } else if (!info) {
    return done;  // nothing there any more
  } else if (info && info->size == 0) {
    if (auto removed = platform::remove_file(r.path); !removed) return fail(removed.error().text);
    return done;
  }
  if (auto trashed = platform::move_to_trash(r.path); !trashed) return fail(std::move(trashed).error());
  return done;
}

}  // namespace

Result<std::string> undo_record(const UndoRecord& record) {
  struct Visit {
    Result<std::string> operator()(const CopyRecord& r) const { return undo_copy(r); }
    Result<std::string> operator()(const MoveRecord& r) const { return undo_move(r); }
    Result<std::string> operator()(const RenameRecord& r) const { return undo_rename(r); }
    Result<std::string> operator()(const TrashRecord& r) const { return undo_trash(r); }
    Result<std::string> operator()(const CreateRecord& r) const { return undo_create(r); }
  };
  return std::visit(Visit{}, record);
}

Result<std::string> undo(UndoJournal& journal, std::optional<uint64_t> id) {
  auto entry = journal.take(id);
  if (!entry) return fail(std::move(entry).error());
  auto message = undo_record(entry->record);
  // A failed undo puts the entry back as the newest, so it can be tried again.
  if (!message) journal.put_back(std::move(entry).value());
  return message;
}

Status<std::string> restore_recycled(const std::vector<std::string>& paths,
                                     const std::map<std::string, size_t>& newer_to_pass) {
  auto listed = platform::list_trash();
  if (!listed) return fail("Couldn't read the " + std::string(words().trash) + ": " + listed.error());
  // A path trashed k times by one job (two sources of one name replacing
  // each other) brings back its k-th newest item: the one that was there first.
  std::map<std::string, size_t> times_wanted;
  std::vector<std::string> order;
  for (const auto& p : paths) {
    // Counts how often each path is listed and keeps first appearances in order, so a path listed
    // twice is looked up once and picks its second newest item.
    if (times_wanted[p]++ == 0) order.push_back(p);
  }
  std::vector<platform::TrashItem> chosen;
  for (const auto& wanted : order) {
    std::optional<std::string> resolved;
    if (std::string parent = parent_folder(wanted); !parent.empty()) {
      // The wanted path with its parent resolved through links, so an item recorded under the real
      // folder still matches.
      if (auto real = platform::real_path(parent)) resolved = join_path(*real, last_component(wanted));
    }
    std::vector<const platform::TrashItem*> matches;
    for (const auto& item : *listed) {
      std::string former = join_path(item.folder, item.name);
      if (same_path(former, wanted) || (resolved && same_path(former, *resolved))) matches.push_back(&item);
    }
    if (matches.empty()) return fail(display_name(wanted) + " isn't in the " + std::string(words().trash) + " anymore.");
    // Newest first; among equal times the one listed later counts as newer.
    std::stable_sort(matches.begin(), matches.end(), [](auto* a, auto* b) { return a->deleted > b->deleted; });
    std::vector<const platform::TrashItem*> newest_first;
    for (size_t i = 0; i < matches.size();) {
      size_t j = i;
      while (j < matches.size() && matches[j]->deleted == matches[i]->deleted) ++j;
      for (size_t k = j; k-- > i;) newest_first.push_back(matches[k]);
      i = j;
    }
    auto pass = newer_to_pass.find(wanted);
    size_t skip = pass == newer_to_pass.end() ? 0 : pass->second;
    // Example: a path listed twice, with three matches and nothing to pass, picks index 1, the
    // second newest; with too few matches the pick is clamped to the oldest.
    size_t pick = std::min(times_wanted[wanted] + skip, newest_first.size()) - 1;
    chosen.push_back(*newest_first[pick]);
  }
  if (auto restored = platform::restore_from_trash(chosen); !restored) {
    return fail("Couldn't restore: " + restored.error());
  }
  return Ok{};
}

}  // namespace tessel
