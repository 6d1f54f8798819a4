/*
 * Keeps this process's undo journal in step with the shared history file. update checks the
 * folder, takes the state lock, sweeps leftovers of killed writers once, reads the file through
 * read_locked, merges entries held only in memory, runs the caller's change and writes back
 * through write_locked. read_locked reuses its cached history while the file's identity and times
 * are unchanged, and sets aside a file that fails to decode.
 */
#include "app/undo_history_store.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "app/undo_history_file.h"
#include "core/ops/state_records.h"
#include "core/text/utf8.h"
#include "platform/file_ops.h"
#include "platform/fs.h"
#include "platform/read_file.h"
#include "platform/state_fs.h"

namespace tessel {

namespace {

// The kind of the record a write makes before it takes the file's place.
constexpr const char* kWriteKind = "undo-history";

}  // namespace

UndoHistoryStore::UndoHistoryStore(std::string folder)
    : folder_(std::move(folder)), file_(folder_ + "/undo-history.json"), lock_(folder_ + "/undo-history.lock") {}

std::unique_ptr<UndoStore> make_undo_history_store() {
  return std::make_unique<UndoHistoryStore>(platform::state_folder());
}

uint64_t UndoHistoryStore::peek_unused_id() const {
  // The file begins with its format, version and unused id, as written:
  // the head is enough, and a file not of that shape counts for nothing
  // here (its real read decides).
  auto file = platform::ReadFile::open(file_, platform::Seen::Unknown);
  if (!file) return 1;
  char head[160];
  auto n = file->read_full(head, sizeof head);
  if (!n) return 1;
  const std::string text(head, *n);
  const std::string lead = "{\"format\":\"" + std::string(kUndoHistoryFormat) + "\",\"version\":" +
                           std::to_string(kUndoHistoryVersion) + ",\"unused_id\":";
  if (text.compare(0, lead.size(), lead) != 0) return 1;
  uint64_t id = 0;
  size_t at = lead.size();
  // Digits stop once id passes kMaxUndoId, so it can't overflow; e.g. a head going on with
  // "42,\"entries\"" yields 42, while digits that run to the end of the 160-byte head, or lack a
  // following comma, yield 1.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && id <= kMaxUndoId; ++at) id = id * 10 + (text[at] - '0');
  if (at == lead.size() || at >= text.size() || text[at] != ',' || id > kMaxUndoId) return 1;
  return id;
}

std::optional<std::string> UndoHistoryStore::problem() const {
  std::lock_guard lock(problem_mutex_);
  return problem_;
}

void UndoHistoryStore::note_problem(std::string text) {
  std::fprintf(stderr, "Tessel: %s\n", lossy_utf8(text).c_str());
  std::lock_guard lock(problem_mutex_);
  problem_ = std::move(text);
}

bool UndoHistoryStore::update(const Change& change) {
  // An existing folder is checked before the lock is taken; a folder that did not exist is checked
  // only after StateLock::take.
  const bool existed = platform::node_info(folder_, platform::FollowLinks::No).ok();
  if (existed) {
    if (auto why = platform::not_private_folder(folder_)) {
      note_problem("The undo history is kept only until Tessel ends: " + folder_ + " is " + *why + ".");
      return false;
    }
  }
  auto lock = platform::StateLock::take(lock_);
  if (!lock) {
    note_problem("The undo history is kept only until Tessel ends: " + lock_ + ": " + lock.error().text + ".");
    return false;
  }
  if (!existed) {
    if (auto why = platform::not_private_folder(folder_)) {
      note_problem("The undo history is kept only until Tessel ends: " + folder_ + " is " + *why + ".");
      return false;
    }
  }
  if (!swept_) {
    // Records a killed writer made but never put in place.
    for (const auto& dead : dead_records(kWriteKind)) (void)platform::remove_file(dead.path);
    swept_ = true;
  }
  StoredHistory stored = read_locked();
  std::vector<UndoEntry>& entries = stored.entries;
  std::unordered_set<uint64_t> ids;
  for (const auto& e : entries) ids.insert(e.id);
  // Entries kept in memory by an earlier write are added back unless the file already has their
  // id, and unused_id is raised past each, e.g. an in-memory id 40 makes it at least 41.
  for (const auto& e : unstored_) {
    if (!ids.count(e.id)) entries.push_back(e);
    stored.unused_id = std::max(stored.unused_id, e.id + 1);
  }
  // The file is written only when change reports a change, with unused_id first raised past every
  // remaining entry.
  if (change(entries, stored.unused_id)) {
    for (const auto& e : entries) stored.unused_id = std::max(stored.unused_id, e.id + 1);
    write_locked(entries, stored.unused_id);
  }
  return true;
}

std::optional<UndoHistoryStore::Seen> UndoHistoryStore::look() {
  auto info = platform::node_info(file_, platform::FollowLinks::No);
  if (!info) return std::nullopt;
  return Seen{info->device,       info->inode,       info->size,       info->modified.sec,
              info->modified.nsec, info->changed.sec, info->changed.nsec};
}

StoredHistory UndoHistoryStore::read_locked() {
  auto there = platform::node_info(file_, platform::FollowLinks::No);
  if (!there && there.error().kind == platform::ErrorKind::NotFound) {
    seen_.reset();
    return {};
  }
  // A file with the same device, inode, size and times as the last one read or written is taken as
  // unchanged, and the cached history is returned without reading.
  if (auto now = look(); now && seen_ && *now == *seen_) return seen_history_;
  seen_.reset();
  auto text = platform::read_own_record(file_, kMaxRecordBytes);
  if (!text) {
    set_aside(text.error());
    return {};
  }
  auto stored = decode_undo_history(*text);
  if (!stored) {
    set_aside(stored.error());
    return {};
  }
  // Every writer holds the lock: the file looked at now is the one read.
  seen_ = look();
  seen_history_ = *stored;
  return std::move(stored).value();
}

void UndoHistoryStore::set_aside(const std::string& why) {
  // Kept, not removed: it may be a newer version's history, or worth a look.
  const std::string aside = refused_file();
  std::string where = platform::replace_durable(file_, aside) ? "it was set aside as " + aside
                                                              : "it was left where it is";
  note_problem("The undo history in " + file_ + " wasn't used (" + why + "); " + where +
               ", and the history starts empty.");
}

void UndoHistoryStore::write_locked(const std::vector<UndoEntry>& entries, uint64_t unused_id) {
  // The newest entries that fit go to the file; the rest stay in memory.
  std::vector<std::string> encoded(entries.size());
  std::vector<bool> stored(entries.size(), false);
  size_t total = 0;
  // Entries are tried from the newest back, each counting its text plus two bytes for the
  // separator and newline; one that doesn't fit is skipped, not a stop, so an older, smaller one
  // may still be stored.
  for (size_t i = entries.size(); i-- > 0;) {
    encoded[i] = encode_undo_entry(entries[i]);
    if (total + encoded[i].size() + 2 > kMaxFileBytes) continue;
    total += encoded[i].size() + 2;
    stored[i] = true;
  }
  std::vector<std::string> kept;
  // unstored_ is rebuilt, oldest first, from the entries that didn't fit, for the next update to
  // merge back.
  unstored_.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (stored[i]) {
      kept.push_back(std::move(encoded[i]));
    } else {
      unstored_.push_back(entries[i]);
    }
  }
  OwnRecord record(kWriteKind, join_undo_history(kept, unused_id));
  // Cleared before the replace, so a failed write never leaves the cache matching the old file.
  seen_.reset();
  if (!record.replace(file_)) {
    note_problem("The undo history couldn't be written to " + file_ + ".");
    return;
  }
  seen_ = look();
  // The cache holds exactly the entries written, so an update that finds the file unchanged still
  // merges unstored_ back.
  seen_history_.unused_id = unused_id;
  seen_history_.entries.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (stored[i]) seen_history_.entries.push_back(entries[i]);
  }
}

}  // namespace tessel
