// The undo journal's entries: what each kind of change leaves behind so that
// it can be reversed, and the handle (UndoRef) the page holds for it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tessel {

// How a copy looked when the job was done with it. A copy that differs by
// then (another object, another size or last-write time, or anything in it
// changed since) holds the user's work, and undo sends it to the Trash
// instead of deleting it.
struct MadeStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_sec = 0, modified_nsec = 0;
  int64_t changed_sec = 0, changed_nsec = 0;  // its ctime: every later change is newer
};

// Paths a copy (or sync) made, in the order made, and the paths whose earlier
// item went to the Trash to make room; `stamps` holds each made path's stamp.
struct CopyRecord {
  std::vector<std::string> created;
  std::vector<std::string> replaced;
  std::unordered_map<std::string, MadeStamp> stamps;
};

// (from, to) pairs of a move, in the order done, and what it replaced;
// `emptied` holds the folders a merge moved everything out of and removed.
struct MoveRecord {
  std::vector<std::pair<std::string, std::string>> moves;
  std::vector<std::string> replaced;
  std::vector<std::string> emptied;
};

// (from, to) pairs of a batch rename.
struct RenameRecord {
  std::vector<std::pair<std::string, std::string>> pairs;
};

// Where trashed items were before they went to the Trash.
struct TrashRecord {
  std::vector<std::string> paths;
};

// One file or folder made (new items, extracted folders, written archives).
struct CreateRecord {
  std::string path;
};

using UndoRecord = std::variant<CopyRecord, MoveRecord, RenameRecord, TrashRecord, CreateRecord>;

// False when the record holds nothing to undo (the journal then drops it).
bool worth_keeping(const UndoRecord& record);

struct UndoRef {
  uint64_t id = 0;
  std::string label;
};

struct UndoEntry {
  uint64_t id = 0;
  std::string label;
  UndoRecord record;
  int64_t time = 0;  // when the change was made, in milliseconds since 1970
};

}  // namespace tessel
