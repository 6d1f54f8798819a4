// new_item: creates an empty file or a new folder and journals it.
#pragma once

#include <optional>
#include <string>

#include "core/ops/undo_journal.h"
#include "base/result.h"

namespace tessel {

enum class ItemKind { File, Folder };

// Creates `parent`/`name` (trimmed) after checking the name. The creation
// is exclusive: an item that appeared meanwhile is never touched, the call
// fails with "{name} already exists." instead. Answers the journal entry.
Result<std::optional<UndoRef>> new_item(UndoJournal& journal, const std::string& parent, const std::string& name,
                                        ItemKind kind);

}  // namespace tessel
