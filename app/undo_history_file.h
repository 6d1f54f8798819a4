// The undo history's file: the journal's entries as JSON text, and back.
//
// Reading trusts nothing: the format word and version must be this
// program's, every field must have its type, every path must be a plain
// absolute path, ids must be unique, a rename must stay inside its folder.
// A copy's path whose stamp is missing or malformed gets a stamp no file
// matches, so undo takes it for changed and never removes it for good.
// Any fault refuses the whole file, with the reason in words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ops/undo_entry.h"
#include "base/result.h"

namespace tessel {

inline constexpr std::string_view kUndoHistoryFormat = "tessel-undo-history";
inline constexpr int kUndoHistoryVersion = 1;

// Ids travel to the page as JSON numbers: none may pass 2^53.
inline constexpr uint64_t kMaxUndoId = (1ull << 53) - 1;

// What the file holds: the entries, oldest first, and the lowest id that
// no entry of it has ever had (ids of entries undone since are not given
// again).
struct StoredHistory {
  std::vector<UndoEntry> entries;
  uint64_t unused_id = 1;
};

// The file's text.
std::string encode_undo_history(const StoredHistory& history);

// One entry's JSON object, as it stands in the file's list.
std::string encode_undo_entry(const UndoEntry& entry);

// The file's text from entries already encoded one by one, oldest first.
std::string join_undo_history(const std::vector<std::string>& encoded, uint64_t unused_id);

// What the file's text holds, or why it is refused ("written by another
// version of Tessel", "damaged: entry 3: …").
Result<StoredHistory> decode_undo_history(std::string_view text);

}  // namespace tessel
