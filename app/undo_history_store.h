// The undo history on disk: the journal's store, one file under the state
// folder ("undo-history.json"), shared by every Tessel process of the user.
//
// Each change takes the lock file "undo-history.lock" (StateLock), reads the
// file afresh, changes the entries and writes the whole file again as a new
// record that then takes the file's place in one rename: a reader never
// sees half a file, and a process killed while writing leaves the old one.
// The file is read only when the folder is the user's and no one else can
// write it, and the file is a regular file of the user's of bounded size;
// a file that fails a check or holds anything this program doesn't write
// is set aside ("undo-history.refused.json") and the history starts empty,
// with a message for the user. In a folder others can write, the history
// is kept in memory only.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/undo_history_file.h"
#include "platform/fs.h"
#include "core/ops/undo_journal.h"

namespace tessel {

class UndoHistoryStore : public UndoStore {
 public:
  // The whole file stays below this; entries that don't fit (a copy of a
  // few hundred thousand files) are kept by this process in memory only.
  static constexpr size_t kMaxFileBytes = 32u << 20;

  // The store in `folder` (the state folder; made when first written).
  explicit UndoHistoryStore(std::string folder);

  bool update(const Change& change) override;
  uint64_t peek_unused_id() const override;
  std::optional<std::string> problem() const override;

  std::string file() const { return file_; }
  std::string refused_file() const { return folder_ + "/undo-history.refused.json"; }

 private:
  StoredHistory read_locked();
  void set_aside(const std::string& why);
  void write_locked(const std::vector<UndoEntry>& entries, uint64_t unused_id);
  void note_problem(std::string text);

  std::string folder_, file_, lock_;
  std::vector<UndoEntry> unstored_;  // newest entries too big for the file
  // The file as last read or written, and what it held: a file that is
  // still that one (a write always makes a new one) is not read again.
  struct Seen {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtime_sec = 0, mtime_nsec = 0;
    int64_t ctime_sec = 0, ctime_nsec = 0;  // a change of owner or mode too
    bool operator==(const Seen&) const = default;
  };
  std::optional<Seen> look();
  std::optional<Seen> seen_;
  StoredHistory seen_history_;
  bool swept_ = false;               // leftovers of killed writers removed
  mutable std::mutex problem_mutex_;
  std::optional<std::string> problem_;
};

// The store in this user's state folder.
std::unique_ptr<UndoStore> make_undo_history_store();

}  // namespace tessel
