#include "core/ops/undo_journal.h"

#include <algorithm>

namespace tessel {

bool worth_keeping(const UndoRecord& record) {
  struct Visit {
    bool operator()(const CopyRecord& r) const { return !r.created.empty() || !r.replaced.empty(); }
    bool operator()(const MoveRecord& r) const { return !r.moves.empty() || !r.replaced.empty() || !r.emptied.empty(); }
    bool operator()(const RenameRecord& r) const { return !r.pairs.empty(); }
    bool operator()(const TrashRecord& r) const { return !r.paths.empty(); }
    bool operator()(const CreateRecord&) const { return true; }
  };
  return std::visit(Visit{}, record);
}

std::optional<UndoRef> UndoJournal::push(std::string label, UndoRecord record) {
  if (!worth_keeping(record)) return std::nullopt;
  uint64_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  UndoRef ref{id, label};
  std::lock_guard lock(mutex_);
  entries_.push_back(UndoEntry{id, std::move(label), std::move(record)});
  trim_locked();
  return ref;
}

Result<UndoEntry> UndoJournal::take(std::optional<uint64_t> id) {
  std::lock_guard lock(mutex_);
  if (!id) {
    if (entries_.empty()) return fail(std::string("Nothing to undo."));
    UndoEntry e = std::move(entries_.back());
    entries_.pop_back();
    return e;
  }
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const UndoEntry& e) { return e.id == *id; });
  if (it == entries_.end()) return fail(std::string("That change can't be undone anymore."));
  UndoEntry e = std::move(*it);
  entries_.erase(it);
  return e;
}

void UndoJournal::put_back(UndoEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  trim_locked();
}

std::vector<UndoRef> UndoJournal::list() {
  std::lock_guard lock(mutex_);
  std::vector<UndoRef> out;
  out.reserve(entries_.size());
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) out.push_back({it->id, it->label});
  return out;
}

void UndoJournal::trim_locked() {
  if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin(), entries_.end() - kMaxEntries);
}

}  // namespace tessel
