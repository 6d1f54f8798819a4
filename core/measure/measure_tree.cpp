#include "core/measure/measure_tree.h"

#include <memory>

#include "core/entries/entry.h"
#include "platform/fs.h"

namespace tessel {

using platform::FollowLinks;
using platform::FolderReader;
using platform::NodeType;

namespace {

struct Walk {
  const std::atomic<bool>& cancel;
  TreeTotals totals;

  bool cancelled() const { return cancel.load(std::memory_order_relaxed); }

  // Counts the entries below `folder` (on device `device`). One open folder
  // handle per level; the recursion depth is the tree's depth.
  void below(const std::string& folder, uint64_t device) {
    auto reader = FolderReader::open(folder);
    if (!reader) return;
    while (auto item = (*reader)->next()) {
      if (cancelled()) return;
      if (!*item) continue;
      const std::string& name = item->value();
      auto info = (*reader)->child_info(name, FollowLinks::No);
      if (!info) continue;
      if (info->type == NodeType::Folder) {
        ++totals.dirs;
        std::string child = join_path(folder, name);
        if (info->device != device && platform::is_pseudo_filesystem(child)) continue;
        below(child, info->device);
        if (cancelled()) return;
      } else {
        ++totals.files;
        totals.bytes += info->size;
      }
    }
  }
};

}  // namespace

TreeTotals measure_tree(const std::vector<std::string>& paths, const std::atomic<bool>& cancel) {
  Walk walk{cancel, {}};
  uint64_t given_folders = 0;
  for (const auto& path : paths) {
    if (walk.cancelled()) return walk.totals;
    auto followed = platform::node_info(path, FollowLinks::Yes);
    if (followed && followed->type == NodeType::Folder) {
      ++given_folders;
      ++walk.totals.dirs;
      if (!platform::is_pseudo_filesystem(path)) walk.below(path, followed->device);
      continue;
    }
    auto own = platform::node_info(path, FollowLinks::No);
    if (!own) continue;
    ++walk.totals.files;
    walk.totals.bytes += own->size;
  }
  walk.totals.dirs -= std::min(walk.totals.dirs, given_folders);
  return walk.totals;
}

}  // namespace tessel
