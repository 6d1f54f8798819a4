// Undoing journal entries: each record kind reversed, with its messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/undo_entry.h"
#include "core/ops/undo_journal.h"
#include "base/result.h"

namespace tessel {

// Takes the entry `id` (the newest without one) out of the journal and
// reverses it. Success answers the message for the user; on failure the
// entry goes back in as the newest and the message says what went wrong
// (whatever was reversed before the failure stays reversed).
Result<std::string> undo(UndoJournal& journal, std::optional<uint64_t> id);

// Reverses one record; used by undo.
Result<std::string> undo_record(const UndoRecord& record);

// Brings the newest Trash item of each path back, all in one call.
Status<std::string> restore_recycled(const std::vector<std::string>& paths);

// Renames the pairs back (batch rename run backwards); lives with batch rename.
Result<std::string> undo_rename(const RenameRecord& record);

}  // namespace tessel
