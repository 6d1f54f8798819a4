#include "core/measure/measure_tree.h"

#include "core/walk/tree_walk.h"
#include "platform/fs.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

TreeTotals measure_tree(const std::vector<std::string>& paths, const std::atomic<bool>& cancel) {
  TreeTotals totals;
  auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  for (const auto& path : paths) {
    if (cancelled()) return totals;
    auto followed = platform::node_info(path, FollowLinks::Yes);
    if (followed && followed->type == NodeType::Folder) {
      // The walk opens each folder relative to its parent's handle, so a
      // tree deeper than the longest path the system takes is counted whole.
      walk_tree(path, Recurse::Yes, [&](const WalkItem& item) {
        if (cancelled()) return Visit::Stop;
        if (item.is_folder()) {
          ++totals.dirs;
          return Visit::Continue;
        }
        if (auto info = item.info(FollowLinks::No)) {
          ++totals.files;
          totals.bytes += info->size;
        }
        return Visit::Continue;
      });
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
