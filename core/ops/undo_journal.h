// UndoJournal: the list of changes that can be undone, oldest first: the
// newest 200 entries, none older than 30 days. Its lock is held only to add,
// find and remove or copy out, never while the user's files are changed.
// Ids come from the process's shared id counter, so an entry's id never
// equals a job's or a search's.
//
// With a store attached (the undo history on disk), the stored entries are
// the journal: every change reads them afresh under the store's lock, which
// every process of the user shares, makes the change and writes them back,
// so two processes (a window and `tessel serve`) see one history and never
// write over each other's entries. Without a store, or while the store
// can't be used, the journal lives in memory only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/undo_entry.h"
#include "base/result.h"

namespace tessel {

// Where the journal keeps its entries between processes.
class UndoStore {
 public:
  virtual ~UndoStore() = default;

  // Takes the lock shared with other processes, reads the stored entries,
  // lets `change` edit them and, when it answers true, writes them back;
  // then lets the lock go. `change` also gets the lowest id no stored entry
  // has ever had (entries undone since included), so that no process gives
  // an id twice. False when the store can't be used at all (`change` is
  // then not called).
  using Change = std::function<bool(std::vector<UndoEntry>&, uint64_t unused_id)>;
  virtual bool update(const Change& change) = 0;

  // The lowest id no stored entry has had, read cheaply and without the
  // lock (the history is only looked at, nothing is made): so that ids a
  // process draws before its first use of the history repeat none of it.
  // 1 when there is nothing to read.
  virtual uint64_t peek_unused_id() const = 0;

  // What the user should know about the store (a history that was refused
  // and set aside, a folder it can't be kept in), or nothing.
  virtual std::optional<std::string> problem() const = 0;
};

class UndoJournal {
 public:
  static constexpr size_t kMaxEntries = 200;
  static constexpr int64_t kMaxAgeMs = 30LL * 24 * 60 * 60 * 1000;

  explicit UndoJournal(std::atomic<uint64_t>& next_id) : next_id_(next_id) {}

  // From now on the entries live in `store`, read at the journal's first
  // use (a start that never undoes touches nothing); the id counter moves
  // past the stored ids at once.
  void attach(std::unique_ptr<UndoStore> store);

  // Adds an entry for `record` under `label`, made now, and drops what the
  // bounds leave out. A record with nothing to undo is dropped: the answer
  // is then nothing.
  std::optional<UndoRef> push(std::string label, UndoRecord record);

  // Takes out the entry with `id`, or the newest one without an id; fails
  // with "That change can't be undone anymore." / "Nothing to undo.".
  Result<UndoEntry> take(std::optional<uint64_t> id);

  // Appends an entry again as the newest (after a failed undo).
  void put_back(UndoEntry entry);

  // id and label of every entry, newest first.
  std::vector<UndoRef> list();

  // Every entry, newest first.
  std::vector<UndoEntry> entries();

  // The attached store's problem, if any (see UndoStore::problem).
  std::optional<std::string> store_problem();

  // Drops entries older than 30 days (by `now_ms`) and all but the newest
  // 200; entries dated in the future count as new.
  static void trim(std::vector<UndoEntry>& entries, int64_t now_ms);

  static int64_t now_ms();

 private:
  // Runs `change` on the entries under the journal's lock, in the store
  // when one is attached and usable, else in memory.
  void edit(const std::function<bool(std::vector<UndoEntry>&)>& change);
  // Moves the id counter up to `unused_id` and past every id in `entries`.
  void skip_ids(const std::vector<UndoEntry>& entries, uint64_t unused_id);

  std::atomic<uint64_t>& next_id_;
  std::mutex mutex_;
  std::vector<UndoEntry> entries_;
  std::unique_ptr<UndoStore> store_;
  bool joined_ = false;  // this process's own entries went into the store
  std::optional<std::string> detached_problem_;  // why the store was let go
};

}  // namespace tessel
