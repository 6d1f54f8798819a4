// Batch rename: many items renamed in one step, safely even when the new
// names swap or overlap with the old ones, and journaled as one change.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ops/undo_entry.h"
#include "core/ops/undo_journal.h"
#include "base/result.h"

namespace tessel {

// (full path of an item, its new bare name); the item stays in its folder.
using RenamePairs = std::vector<std::pair<std::string, std::string>>;

// How new names are checked. A rename asks for names that travel anywhere
// (validate_name); renaming back restores names the items had a moment ago,
// which may be fine here but not elsewhere ("notes:v1.txt"), so only a bare
// name is asked for then.
enum class NameCheck { Portable, Restore };

// Renames every item in two passes through temporary names
// ".tessel-rename-<pid>-<n>" in its own folder. Every name and every
// collision is checked before anything is renamed; a failure then renames
// nothing. A failure in the first pass puts every item back; in the second
// pass the renames done so far stay and the rest go back. No rename ever
// replaces an item, so one that appears meanwhile is left alone (the item
// being put back then takes the first free "name (n)" next to it, never a
// hidden temporary name). Answers the (from, to) renames done, in order, and
// the message of the failure, if any.
std::pair<RenameRecord, std::optional<std::string>> rename_batch(const RenamePairs& pairs,
                                                                  NameCheck check = NameCheck::Portable);

// "Rename to NAME" for one pair, "Rename N items" for more.
std::string rename_label(const RenamePairs& pairs);

// rename_batch, then one journal entry for what it did. Answers that entry,
// or nothing when the list is empty or nothing needed renaming; fails with
// rename_batch's message (the renames done before it are journaled).
Result<std::optional<UndoRef>> rename_many(UndoJournal& journal, const RenamePairs& pairs);

}  // namespace tessel
