#include "core/ops/delete_measure.h"

#include "core/entries/entry.h"
#include "core/ops/op_paths.h"
#include "core/text/utf8.h"
#include "core/walk/tree_walk.h"
#include "platform/dir_handle.h"
#include "platform/fs.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

namespace {

struct Walk {
  const std::atomic<bool>& cancel;
  uint64_t bytes = 0;
  std::optional<std::string> mount{};  // the first mount point met

  bool stopped() const { return mount || cancel.load(std::memory_order_relaxed); }

  // Counts the bytes below `folder`, which is on `device`, at any depth; a
  // child folder on another device, or the root of a mount, is a mount point.
  void below(const std::string& folder, uint64_t device) {
    walk_tree(folder, Recurse::Yes, [&](const WalkItem& item) {
      if (stopped()) return Visit::Stop;
      auto info = item.dir != nullptr ? item.dir->child_info(item.name, FollowLinks::No)
                                      : platform::node_info(item.path, FollowLinks::No);
      if (!info) return Visit::SkipBelow;  // unreadable: its removal fails on its own
      if (info->type != NodeType::Folder) {
        bytes += info->size;
        return Visit::Continue;
      }
      if (info->device != device || info->mount_root) {
        mount = item.path;
        return Visit::Stop;
      }
      return Visit::Continue;
    });
  }
};

std::string refusal(const std::string& source, const std::string& mount) {
  if (mount == source) return "Can't delete " + lossy_utf8(source) + ": it is a mounted drive.";
  return "Can't delete " + lossy_utf8(source) + ": " + lossy_utf8(mount) + " is a mounted drive inside it.";
}

}  // namespace

DeleteMeasure measure_delete(const std::vector<std::string>& sources, const std::atomic<bool>& cancel) {
  DeleteMeasure m;
  for (const auto& source : sources) {
    Walk walk{cancel};
    auto own = platform::node_info(source, FollowLinks::No);
    if (own && own->type == NodeType::Folder) {
      // The source itself may be where a drive is mounted.
      std::string parent = parent_folder(source);
      auto up = parent.empty() ? own : platform::node_info(parent, FollowLinks::Yes);
      if (own->mount_root || (up && up->device != own->device)) {
        walk.mount = source;
      } else {
        walk.below(source, own->device);
      }
    } else if (own) {
      walk.bytes = own->size;
    }
    if (walk.mount) {
      m.refusal = refusal(source, *walk.mount);
      return m;
    }
    m.weights.push_back(walk.bytes);
    m.total += walk.bytes;
    if (cancel.load(std::memory_order_relaxed)) break;
  }
  return m;
}

}  // namespace tessel
