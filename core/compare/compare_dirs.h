// Folder comparison: one row per relative path found below either of two
// roots, with a verdict on how the two sides differ.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/walk/tree_walk.h"
#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel {

// Field order is the order of the JSON record.
struct CompareRow {
  std::string rel;
  bool is_dir = false;
  const char* status = "same";  // same, left_only, right_only, left_newer, right_newer, different
  std::optional<uint64_t> left_size;
  std::optional<uint64_t> right_size;
  std::optional<int64_t> left_modified;
  std::optional<int64_t> right_modified;
};

// What the comparison knows of one side's entry. Links are not followed.
struct CompareFacts {
  uint64_t size = 0;  // 0 for a folder
  int64_t modified = 0;
  bool is_dir = false;
  bool is_regular = false;  // a regular file, not a link
};

// One entry of a side: its path relative to the root (components joined by
// the system's separator) and its facts.
struct IndexEntry {
  std::string rel;
  CompareFacts facts;
};

// A side's entries sorted by `rel` in byte order, each path once. A deque
// grows in blocks without moving what it holds: a vector of tens of
// thousands of entries is moved several times as it grows, and each move
// writes fresh memory.
using CompareIndex = std::deque<IndexEntry>;

// Two modified times closer than this (or exactly this far apart) count as equal.
inline constexpr int64_t kTimeTolerance = 2000;
inline constexpr size_t kComparePiece = 256 * 1024;

// The entries below `root` (not the root itself); a root that can't be read
// gives an empty index, and unreadable entries are left out. Of two names
// that become the same text once made valid UTF-8, the one walked first is kept.
CompareIndex build_index(const std::string& root, Recurse recurse);

// The two 256 KiB buffers of a content comparison, reused from pair to pair.
struct ComparePieces {
  std::vector<unsigned char> left = std::vector<unsigned char>(kComparePiece);
  std::vector<unsigned char> right = std::vector<unsigned char>(kComparePiece);
};

// True when both files can be read to their end and hold the same bytes.
// `seen` tells whether both were just seen as regular files (not links).
bool same_contents(const std::string& left, const std::string& right, platform::Seen seen, ComparePieces& pieces);
// The same for two files already open, each read from where it stands.
bool same_contents(platform::ReadFile& left, platform::ReadFile& right, ComparePieces& pieces);

enum class ByContent { No, Yes };

// Rows sorted by `rel` in byte order. The two indexes are built at once on
// two threads; file contents are read only with ByContent::Yes, and only for
// files of equal size whose times differ by more than the tolerance.
std::vector<CompareRow> compare_dirs(const std::string& left, const std::string& right, Recurse recurse,
                                     ByContent by_content);

}  // namespace tessel
