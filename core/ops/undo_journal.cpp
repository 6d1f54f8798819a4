/*
 * Keeps the undo history in memory or, once a store is attached, in the store shared by the user's
 * processes. Every read or change goes through edit, which runs under the journal's mutex and,
 * while the store is usable, inside its update. If update fails, the store is dropped for good and
 * memory takes over. skip_ids keeps the shared id counter past every stored id, so push draws new
 * ids only after the stored ones have been seen.
 */
#include "core/ops/undo_journal.h"

#include <algorithm>
#include <chrono>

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

int64_t UndoJournal::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void UndoJournal::trim(std::vector<UndoEntry>& entries, int64_t now_ms) {
  const int64_t oldest = now_ms - kMaxAgeMs;
  // Entries dated after now minus kMaxAgeMs stay, future times included; then the oldest are
  // dropped from the front, since entries run oldest first.
  std::erase_if(entries, [&](const UndoEntry& e) { return e.time < oldest; });
  if (entries.size() > kMaxEntries) entries.erase(entries.begin(), entries.end() - kMaxEntries);
}

void UndoJournal::skip_ids(const std::vector<UndoEntry>& entries, uint64_t unused_id) {
  uint64_t floor = unused_id;
  for (const auto& e : entries) floor = std::max(floor, e.id + 1);
  uint64_t next = next_id_.load(std::memory_order_relaxed);
  // The counter is only ever raised: a failed compare_exchange reloads next, and the loop ends
  // once another thread has moved it to floor or beyond.
  while (next < floor && !next_id_.compare_exchange_weak(next, floor, std::memory_order_relaxed)) {
  }
}

void UndoJournal::attach(std::unique_ptr<UndoStore> store) {
  std::lock_guard lock(mutex_);
  skip_ids({}, store->peek_unused_id());
  store_ = std::move(store);
  // With joined_ false, the next edit merges this process's in-memory entries into the store.
  joined_ = false;
}

void UndoJournal::edit(const std::function<bool(std::vector<UndoEntry>&)>& change) {
  std::lock_guard lock(mutex_);
  if (store_) {
    bool usable = store_->update([&](std::vector<UndoEntry>& stored, uint64_t unused_id) {
      skip_ids(stored, unused_id);
      // This happens only on the first usable update after attach while local entries exist; they
      // get ids drawn after skip_ids, so they can't clash with stored ones.
      bool joining = !joined_ && !entries_.empty();
      if (joining) {
        // What this process journaled before the store came stays, as the
        // newest entries, under ids the store has not seen.
        for (auto& e : entries_) {
          e.id = next_id_.fetch_add(1, std::memory_order_relaxed);
          stored.push_back(std::move(e));
        }
      }
      joined_ = true;
      // The store writes back only when something changed, so a plain read such as entries()
      // writes nothing. entries_ mirrors the stored list, so memory carries on from it if the
      // store fails later.
      bool changed = change(stored) || joining;
      entries_ = stored;
      return changed;
    });
    if (usable) return;
    detached_problem_ = store_->problem();
    store_.reset();
  }
  // Reached without a store, or after update refused to run change, so change is applied once.
  change(entries_);
}

std::optional<UndoRef> UndoJournal::push(std::string label, UndoRecord record) {
  if (!worth_keeping(record)) return std::nullopt;
  UndoRef ref;
  edit([&](std::vector<UndoEntry>& entries) {
    // Drawn here, after the stored ids were seen: an id another process
    // gave one of its entries is never given again.
    ref = UndoRef{next_id_.fetch_add(1, std::memory_order_relaxed), label};
    entries.push_back(UndoEntry{ref.id, std::move(label), std::move(record), now_ms()});
    trim(entries, now_ms());
    return true;
  });
  return ref;
}

Result<UndoEntry> UndoJournal::take(std::optional<uint64_t> id) {
  std::optional<UndoEntry> taken;
  edit([&](std::vector<UndoEntry>& entries) {
    if (entries.empty()) return false;
    auto it = entries.end() - 1;
    // Without an id the newest entry, the last one, is taken; an unknown id or an empty history
    // returns false, so nothing is written.
    if (id) it = std::find_if(entries.begin(), entries.end(), [&](const UndoEntry& e) { return e.id == *id; });
    if (it == entries.end()) return false;
    taken = std::move(*it);
    entries.erase(it);
    return true;
  });
  if (taken) return std::move(*taken);
  if (!id) return fail(std::string("Nothing to undo."));
  return fail(std::string("That change can't be undone anymore."));
}

void UndoJournal::put_back(UndoEntry entry) {
  edit([&](std::vector<UndoEntry>& entries) {
    // Another process may have put the same entry back meanwhile.
    std::erase_if(entries, [&](const UndoEntry& e) { return e.id == entry.id; });
    entries.push_back(std::move(entry));
    // trim runs again, so an entry put back past the age bound or beyond 200 entries is dropped.
    trim(entries, now_ms());
    return true;
  });
}

std::vector<UndoRef> UndoJournal::list() {
  std::vector<UndoRef> out;
  for (auto& e : entries()) out.push_back({e.id, std::move(e.label)});
  return out;
}

std::vector<UndoEntry> UndoJournal::entries() {
  std::vector<UndoEntry> out;
  edit([&](std::vector<UndoEntry>& entries) {
    out.assign(entries.rbegin(), entries.rend());
    return false;
  });
  return out;
}

std::optional<std::string> UndoJournal::store_problem() {
  std::lock_guard lock(mutex_);
  return store_ ? store_->problem() : detached_problem_;
}

}  // namespace tessel
