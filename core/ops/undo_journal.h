// UndoJournal: the list of changes that can be undone, oldest first, at most
// 100 entries, in memory only. Its lock is held only to add, find and remove
// or copy out, never while files are changed. Ids come from the process's
// shared id counter, so an entry's id never equals a job's or a search's.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/undo_entry.h"
#include "base/result.h"

namespace tessel {

class UndoJournal {
 public:
  static constexpr size_t kMaxEntries = 100;

  explicit UndoJournal(std::atomic<uint64_t>& next_id) : next_id_(next_id) {}

  // Adds an entry for `record` under `label` and drops the oldest beyond
  // 100. A record with nothing to undo is dropped: the answer is then nothing.
  std::optional<UndoRef> push(std::string label, UndoRecord record);

  // Takes out the entry with `id`, or the newest one without an id; fails
  // with "That change can't be undone anymore." / "Nothing to undo.".
  Result<UndoEntry> take(std::optional<uint64_t> id);

  // Appends an entry again as the newest (after a failed undo).
  void put_back(UndoEntry entry);

  // id and label of every entry, newest first.
  std::vector<UndoRef> list();

 private:
  void trim_locked();

  std::atomic<uint64_t>& next_id_;
  std::mutex mutex_;
  std::vector<UndoEntry> entries_;
};

}  // namespace tessel
