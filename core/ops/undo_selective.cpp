/*
 * Undoes one journal entry chosen by id and builds the history list, checking each recorded item
 * against the disk first. sort_items splits a record by its kind into two parts: a smaller record
 * of the same kind, holding only items still as the change left them, and the display names of
 * items changed since. undo_record then runs on that smaller record. One TrashPlaces is made per
 * call and shared by all the sorting, so the Trash is listed at most once per history build or
 * undo. On failure the taken entry goes back into the journal; otherwise it stays removed, even
 * when nothing was undone.
 */
#include "core/ops/undo_selective.h"

#include <set>
#include <unordered_set>

#include "core/ops/op_paths.h"
#include "core/ops/transfer.h"
#include "core/ops/undo.h"
#include "core/paths/path_text.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "base/words.h"

namespace tessel {

namespace {

// Passes FollowLinks::No, so a link counts by itself whatever it points to.
bool present(const std::string& path) { return platform::node_info(path, platform::FollowLinks::No).ok(); }

// The former places of what is in the Trash, listed once and only when asked.
class TrashPlaces {
 public:
  // The first call lists the Trash, and later calls reuse that set. If listing fails the set stays
  // empty and every path reads as not in the Trash.
  bool holds(const std::string& path) {
    if (!listed_) list();
    if (places_.count(path)) return true;
    // The Trash notes the real folder; the record may name it through a link.
    std::string parent = parent_folder(path);
    // A path with no parent folder has nothing to resolve.
    if (parent.empty()) return false;
    // Only the parent is resolved, then the name is joined back on, so a record path like
    // link/a.txt matches the real folder/a.txt the Trash noted. An unresolvable parent gives
    // false.
    auto real = platform::real_path(parent);
    return real && places_.count(join_path(*real, last_component(path)));
  }

 private:
  void list() {
    // Set before listing, so a failed listing is not retried on every call.
    listed_ = true;
    if (auto items = platform::list_trash()) {
      for (const auto& item : *items) places_.insert(join_path(item.folder, item.name));
    }
  }
  bool listed_ = false;
  // Each entry is a former folder joined with the item's name, the same form holds() builds.
  std::unordered_set<std::string> places_;
};

// A record split into what can be undone and what was left alone.
struct Sorted {
  // Cut down to the items that passed the checks.
  UndoRecord rest;
  std::vector<std::string> changed;  // names for the user
};

// Untouched copies go to rest with their stamps. Changed copies, and copies with no stamp to
// compare against, are named and left alone. Copies already gone are dropped silently.
Sorted sort_copy(const CopyRecord& r, TrashPlaces& trash) {
  CopyRecord rest;
  std::vector<std::string> changed;
  std::set<std::string> taken;
  for (const auto& path : r.created) {
    if (!present(path)) continue;
    auto stamp = r.stamps.find(path);
    if (stamp == r.stamps.end() || changed_since(path, stamp->second)) {
      changed.push_back(display_name(path));
      // taken holds the paths whose copies stay, so the item such a copy replaced is not restored
      // onto it.
      taken.insert(path);
      continue;
    }
    rest.created.push_back(path);
    rest.stamps.emplace(path, stamp->second);
  }
  // What a changed copy replaced stays in the Trash: its place is taken.
  for (const auto& path : r.replaced) {
    // Example: d.txt replaced an older d.txt and was edited since, so d.txt is in taken and the
    // older one stays in the Trash. A replaced item not found in the Trash is dropped as well.
    if (!taken.count(path) && trash.holds(path)) rest.replaced.push_back(path);
  }
  return {std::move(rest), std::move(changed)};
}

// A move goes back only while its source place is empty. When something sits there again, the
// moved item stays at its target and is named.
Sorted sort_move(const MoveRecord& r, TrashPlaces& trash) {
  MoveRecord rest;
  std::vector<std::string> changed;
  std::set<std::string> staying;
  for (const auto& [from, to] : r.moves) {
    if (!present(to)) continue;
    if (exists_following(from)) {
      changed.push_back(display_name(to));
      staying.insert(to);
      continue;
    }
    rest.moves.emplace_back(from, to);
  }
  // Replaced paths are compared with move targets. A target whose item stays keeps its place, so
  // what it replaced stays in the Trash.
  for (const auto& path : r.replaced) {
    if (!staying.count(path) && trash.holds(path)) rest.replaced.push_back(path);
  }
  // Folders a merge emptied come back only with something moved back.
  if (!rest.moves.empty()) rest.emptied = r.emptied;
  return {std::move(rest), std::move(changed)};
}

// Follows the same rule as moves: a renamed item goes back only while its old name is free. Pairs
// whose new name is gone are dropped, and no Trash lookup is needed.
Sorted sort_rename(const RenameRecord& r) {
  RenameRecord rest;
  std::vector<std::string> changed;
  for (const auto& [from, to] : r.pairs) {
    if (!present(to)) continue;
    if (present(from)) {
      changed.push_back(display_name(to));
      continue;
    }
    rest.pairs.emplace_back(from, to);
  }
  return {std::move(rest), std::move(changed)};
}

// An item no longer in the Trash is passed over. One whose old place is occupied again is named
// and left in the Trash.
Sorted sort_trash(const TrashRecord& r, TrashPlaces& trash) {
  TrashRecord rest;
  std::vector<std::string> changed;
  for (const auto& path : r.paths) {
    if (!trash.holds(path)) continue;
    if (present(path)) {
      changed.push_back(display_name(path));
      continue;
    }
    rest.paths.push_back(path);
  }
  return {std::move(rest), std::move(changed)};
}

Sorted sort_items(const UndoRecord& record, TrashPlaces& trash) {
  struct Visit {
    TrashPlaces& trash;
    Sorted operator()(const CopyRecord& r) const { return sort_copy(r, trash); }
    Sorted operator()(const MoveRecord& r) const { return sort_move(r, trash); }
    Sorted operator()(const RenameRecord& r) const { return sort_rename(r); }
    Sorted operator()(const TrashRecord& r) const { return sort_trash(r, trash); }
    // A created item's undo never removes content for good (a folder with
    // something in it, a file with bytes, goes to the Trash): no check.
    Sorted operator()(const CreateRecord& r) const {
      if (present(r.path)) return {r, {}};
      // An empty CreateRecord means nothing to undo; anything_to_undo reads its empty path that
      // way.
      return {CreateRecord{}, {}};
    }
  };
  return std::visit(Visit{trash}, record);
}

bool anything_to_undo(const UndoRecord& record) {
  // A CreateRecord is judged by its path alone; every other kind goes through worth_keeping.
  if (auto* create = std::get_if<CreateRecord>(&record)) return !create->path.empty();
  return worth_keeping(record);
}

uint64_t item_count(const UndoRecord& record) {
  struct Visit {
    // A copy record with no created paths counts its replaced items instead.
    uint64_t operator()(const CopyRecord& r) const { return r.created.empty() ? r.replaced.size() : r.created.size(); }
    uint64_t operator()(const MoveRecord& r) const { return r.moves.size(); }
    uint64_t operator()(const RenameRecord& r) const { return r.pairs.size(); }
    uint64_t operator()(const TrashRecord& r) const { return r.paths.size(); }
    uint64_t operator()(const CreateRecord&) const { return 1; }
  };
  return std::visit(Visit{}, record);
}

// Something of the record is still there to undo (or to look at).
bool something_left(const UndoRecord& record, TrashPlaces& trash) {
  struct Visit {
    TrashPlaces& trash;
    // Copies count while they are on disk, and replaced items count while they are still in the
    // Trash; either one is enough.
    bool operator()(const CopyRecord& r) const {
      for (const auto& p : r.created) {
        if (present(p)) return true;
      }
      for (const auto& p : r.replaced) {
        if (trash.holds(p)) return true;
      }
      return false;
    }
    bool operator()(const MoveRecord& r) const {
      for (const auto& [from, to] : r.moves) {
        if (present(to)) return true;
      }
      return r.moves.empty();
    }
    bool operator()(const RenameRecord& r) const {
      for (const auto& [from, to] : r.pairs) {
        if (present(to)) return true;
      }
      return false;
    }
    bool operator()(const TrashRecord& r) const {
      for (const auto& p : r.paths) {
        if (trash.holds(p)) return true;
      }
      return false;
    }
    bool operator()(const CreateRecord& r) const { return present(r.path); }
  };
  return std::visit(Visit{trash}, record);
}

// Each kind gets one fixed sentence. Only a create names its item, and the Trash's word comes from
// words().
std::string gone_reason(const UndoRecord& record) {
  struct Visit {
    std::string operator()(const CopyRecord&) const { return "The copies are no longer there."; }
    std::string operator()(const MoveRecord&) const { return "The moved items are no longer there."; }
    std::string operator()(const RenameRecord&) const { return "The renamed items are no longer there."; }
    std::string operator()(const TrashRecord&) const {
      return "The items are no longer in the " + std::string(words().trash) + ".";
    }
    std::string operator()(const CreateRecord& r) const { return display_name(r.path) + " is no longer there."; }
  };
  return std::visit(Visit{}, record);
}

}  // namespace

// Lists at most kNamed names, comma-separated, then a count of the rest. Example: seven names give
// "a, b, c, d, e and 2 more". undo_selected calls this only with a non-empty list.
std::string changed_items_text(const std::vector<std::string>& names) {
  constexpr size_t kNamed = 5;
  const size_t n = names.size();
  std::string text = n == 1 ? "1 item has changed since and was left as it is: "
                            : std::to_string(n) + " items have changed since and were left as they are: ";
  for (size_t i = 0; i < n && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  if (n > kNamed) text += " and " + std::to_string(n - kNamed) + " more";
  return text;
}

// Each entry gets its item count. When nothing of its record is left on disk or in the Trash, it
// also gets the reason in place of an undo.
std::vector<HistoryEntry> undo_history(UndoJournal& journal) {
  TrashPlaces trash;
  std::vector<HistoryEntry> out;
  for (auto& e : journal.entries()) {
    HistoryEntry h{e.id, std::move(e.label), e.time, item_count(e.record), std::nullopt};
    if (!something_left(e.record, trash)) h.gone = gone_reason(e.record);
    out.push_back(std::move(h));
  }
  return out;
}

Result<std::string> undo_selected(UndoJournal& journal, uint64_t id) {
  // The entry leaves the journal here; an unknown id fails before anything on disk is looked at.
  auto entry = journal.take(id);
  if (!entry) return fail(std::move(entry).error());
  TrashPlaces trash;
  // Sorting reads the taken entry without changing it, so the full original is what put_back
  // restores.
  Sorted sorted = sort_items(entry->record, trash);
  std::string message;
  if (anything_to_undo(sorted.rest)) {
    auto done = undo_record(sorted.rest);
    if (!done) {
      // Only a failed undo puts the entry back.
      journal.put_back(std::move(entry).value());
      return fail(std::move(done).error());
    }
    message = std::move(done).value();
  }
  if (!sorted.changed.empty()) {
    // Example: "Removed 1 copy", then ". ", then the changed-items sentence.
    if (!message.empty()) message += ". ";
    message += changed_items_text(sorted.changed);
  }
  // An empty message means nothing was undone and nothing was named, so every item was gone; the
  // reason comes from the original record.
  if (message.empty()) message = "Nothing was left to undo. " + gone_reason(entry->record);
  return message;
}

}  // namespace tessel
