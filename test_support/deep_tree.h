// A folder tree deeper than the longest path the system accepts (PATH_MAX),
// made and removed relative to open folder handles, for tests of walks that
// must reach every depth.
#pragma once

#include <cstdint>
#include <string>

namespace tessel::testing {

struct DeepTree {
  uint64_t bytes = 0;  // in its files
  uint64_t files = 0;
  uint64_t dirs = 0;   // below the root
  size_t deepest_path = 0;  // length of the longest path in it
};

// Makes below `root` `levels` nested folders named with `name_length`
// letters. Each level also holds three files (1, 2 and 3 bytes) and a
// folder "side" with one 5-byte file, so a walk must come back up to every
// level after going down.
DeepTree make_deep_tree(const std::string& root, int levels, size_t name_length);

// Removes everything below `root` (and `root`) at any depth.
void remove_deep_tree(const std::string& root);

}  // namespace tessel::testing
