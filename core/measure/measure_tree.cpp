#include "core/measure/measure_tree.h"

#include <string>
#include <vector>

#include "core/walk/tree_walk.h"
#include "platform/dir_handle.h"
#include "platform/fs.h"

namespace tessel {

using platform::ChildKind;
using platform::ChildList;
using platform::FollowLinks;
using platform::NodeType;

namespace {

// Threads that measure one tree together: the sums don't depend on order.
constexpr size_t kMeasureThreads = 2;
// How often a thread reading a large folder looks at the cancel flag.
constexpr size_t kCancelStride = 256;

// Measures the tree below `root` with the walk's unordered mode: each
// thread adds what it meets to totals of its own, summed at the end.
TreeTotals measure_folder(const std::string& root, const std::atomic<bool>& cancel) {
  // Each thread's totals on a cache line of its own: sums that share a
  // line would make the threads take it from each other at every file.
  struct alignas(64) ThreadTotals {
    TreeTotals t;
  };
  ThreadTotals per_thread[kMeasureThreads];
  walk_tree_unordered(root, kMeasureThreads, cancel, [&](UnorderedFolder& folder) {
    TreeTotals& totals = per_thread[folder.worker].t;
    const ChildList& list = folder.children;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i % kCancelStride == kCancelStride - 1 && cancel.load(std::memory_order_relaxed)) return;
      const ChildKind kind = list.kind(i);
      if (kind == ChildKind::Folder) {
        ++totals.dirs;
        folder.enter.emplace_back(list.name(i));
        continue;
      }
      auto size = folder.dir.child_size(list.name(i));
      if (!size) continue;  // vanished or unreadable
      if (kind == ChildKind::Unknown && size->type == NodeType::Folder) {
        ++totals.dirs;
        folder.enter.emplace_back(list.name(i));
        continue;
      }
      ++totals.files;
      totals.bytes += size->size;
    }
  });
  TreeTotals t;
  for (const auto& p : per_thread) {
    t.bytes += p.t.bytes;
    t.files += p.t.files;
    t.dirs += p.t.dirs;
  }
  return t;
}

}  // namespace

TreeTotals measure_tree(const std::vector<std::string>& paths, const std::atomic<bool>& cancel) {
  TreeTotals totals;
  auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  for (const auto& path : paths) {
    if (cancelled()) return totals;
    auto followed = platform::node_info(path, FollowLinks::Yes);
    if (followed && followed->type == NodeType::Folder) {
      TreeTotals t = measure_folder(path, cancel);
      totals.bytes += t.bytes;
      totals.files += t.files;
      totals.dirs += t.dirs;
      continue;
    }
    auto own = platform::node_info(path, FollowLinks::No);
    if (!own) continue;
    ++totals.files;
    totals.bytes += own->size;
  }
  return totals;
}

}  // namespace tessel
