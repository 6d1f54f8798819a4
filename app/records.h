// Every record the backend answers or sends, written as JSON in one place.
// Each writer puts the record's keys in its declared order; the page reads
// them by the same names, and app/record_fields.json lists both (a test on
// each side checks it against the writers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/job_queue.h"
#include "app/json.h"
#include "core/archive/listing.h"
#include "core/compare/compare_dirs.h"
#include "core/entries/entry.h"
#include "core/measure/checksums.h"
#include "core/measure/measure_tree.h"
#include "core/ops/job_event.h"
#include "core/ops/merge.h"
#include "core/ops/trash_bin.h"
#include "core/ops/undo_entry.h"
#include "core/ops/undo_selective.h"
#include "core/places/drives.h"
#include "core/places/places.h"
#include "core/preview/text_access.h"

namespace tessel {

// The undo_history answer: the entries, newest first, and what the user
// should know about the history on disk.
struct UndoHistory {
  std::vector<HistoryEntry> entries;
  std::optional<std::string> problem;
};

// One "search" event: a batch of results, or the final event with the count.
struct SearchEvent {
  uint64_t id;
  const std::vector<Entry>& entries;
  bool done;
  uint64_t found;
};

// One "folder" event: the changes of a watched folder since its last event
// (see app/folder_watch.h), or a reload, or the folder gone. `fallback`:
// its watch could not be set again, so its client looks at it by itself.
struct FolderEvent {
  const std::string& folder;
  const std::vector<Entry>& changed;
  const std::vector<std::string>& removed;
  bool reload;
  bool gone;
  bool fallback;
};

void write_json(JsonWriter& w, const Entry& e);
void write_json(JsonWriter& w, const Drive& d);
void write_json(JsonWriter& w, const Place& p);
void write_json(JsonWriter& w, const UndoRef& ref);
void write_json(JsonWriter& w, const HistoryEntry& h);
void write_json(JsonWriter& w, const UndoHistory& h);
void write_json(JsonWriter& w, const JobEvent& e);
void write_json(JsonWriter& w, const QueuedJob& j);
void write_json(JsonWriter& w, const ArchiveRow& r);
void write_json(JsonWriter& w, const SearchEvent& e);
void write_json(JsonWriter& w, const FolderEvent& e);
void write_json(JsonWriter& w, const TreeTotals& t);  // the folder_size answer
void write_json(JsonWriter& w, const Checksums& c);
void write_json(JsonWriter& w, const CompareRow& r);
void write_json(JsonWriter& w, const MergeConflict& c);
void write_json(JsonWriter& w, const TextHead& t);
void write_json(JsonWriter& w, const HexChunk& h);
void write_json(JsonWriter& w, const platform::TrashItem& t);

}  // namespace tessel
