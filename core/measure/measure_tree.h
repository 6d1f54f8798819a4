// measure_tree: bytes, files and folders below a list of paths, the
// measuring pass of folder_size and of the job worker before a copy, move or
// delete.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

struct TreeTotals {
  uint64_t bytes = 0;
  uint64_t files = 0;  // every entry that is not a folder, links included
  uint64_t dirs = 0;   // folders below the paths, the given folders not counted
};

// Measures each path at any depth, a folder's tree with the walk's
// unordered mode on two threads (the sums don't depend on the order).
// Links below a path are never followed (a link counts as one file of its
// own length); a given path that links to a folder is entered. Unreadable
// entries are skipped, a missing path counts nothing, pseudo file systems
// are not entered. When `cancel` is set the totals so far are returned at
// the next entry.
TreeTotals measure_tree(const std::vector<std::string>& paths, const std::atomic<bool>& cancel);

}  // namespace tessel
