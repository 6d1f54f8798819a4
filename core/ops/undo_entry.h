// One entry of the undo journal: its id, its label and what to reverse.
// The reversible records are added with the file operations.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

struct UndoEntry {
  uint64_t id = 0;
  std::string label;
};

}  // namespace tessel
