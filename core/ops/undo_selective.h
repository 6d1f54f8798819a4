// Undo of any entry of the history, not only the newest, and what the
// history shows of each entry.
//
// An older entry may name items the user has worked on since. Before it is
// undone each item is looked at as the changed-copy rule looks at a copy:
// a copy is removed only while it is as the copy left it (same object, size,
// times, nothing below it changed); a moved or renamed item goes back only
// while its old place is free; a trashed item comes back only while its
// place is free. Items that fail the check are left as they are and named
// in the answer; items that are gone are passed over; the rest is undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/undo_entry.h"
#include "core/ops/undo_journal.h"
#include "base/result.h"

namespace tessel {

// What the history shows of one entry.
struct HistoryEntry {
  uint64_t id = 0;
  std::string label;
  int64_t time = 0;   // milliseconds since 1970
  uint64_t items = 0;  // how many items the change touched
  // Why nothing of it can be undone any more (its items are all gone), or
  // nothing while something is still there to undo.
  std::optional<std::string> gone;
};

// The journal's entries, newest first, each looked at on disk.
std::vector<HistoryEntry> undo_history(UndoJournal& journal);

// Takes the entry `id` out of the journal and undoes what of it is still as
// the change left it; the answer names what was left alone ("3 items have
// changed since and were left as they are: a, b, c"). An entry whose items
// are all gone is removed with "Nothing was left to undo: …". On a failure
// the entry goes back in as the newest and the message says what went wrong.
Result<std::string> undo_selected(UndoJournal& journal, uint64_t id);

// The sentence naming items left alone: "1 item has changed since and was
// left as it is: a.txt"; at most five names, then "and N more".
std::string changed_items_text(const std::vector<std::string>& names);

}  // namespace tessel
