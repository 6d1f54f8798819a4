// Folder handles for the tree walk: each opened relative to its parent (no
// path resolution per folder), the kind of each child from the listing
// itself (no attribute read per entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/read_file.h"

namespace tessel::platform {

// What the listing says of a child; Unknown when the file system does not
// tell (then child_info answers). Special: FIFO, socket or device.
enum class ChildKind { File, Folder, Link, Special, Unknown };

struct ChildItem {
  std::string name;  // the system's bytes
  ChildKind kind = ChildKind::Unknown;
};

// One open folder being listed. Each handle holds one system handle until
// it is destroyed or close()d.
class DirHandle {
 public:
  // Opens `path`; FollowLinks::Yes for a walk's root, which may be a link.
  static SysResult<std::unique_ptr<DirHandle>> open(const std::string& path, FollowLinks follow);
  // Opens the child folder `name` of `parent`; a link is never followed.
  static SysResult<std::unique_ptr<DirHandle>> open_child(const DirHandle& parent, const std::string& name);
  // Opens the folder that holds `child` (its ".."), for a walk that had to
  // close that folder's handle and must go on in it at a depth whose path
  // is too long to open. The caller checks identity() against the folder
  // it expects, as the child may have been moved meanwhile.
  static SysResult<std::unique_ptr<DirHandle>> open_parent(const DirHandle& child);
  virtual ~DirHandle() = default;

  // The next child ("." and ".." never appear); nullopt at the end or when
  // the listing fails (the rest of the folder is then skipped).
  virtual std::optional<ChildItem> next() = 0;
  // Attributes of a child, read relative to this folder.
  virtual SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) const = 0;
  // The file system this folder lives on; a change marks a mount point.
  virtual uint64_t device() const = 0;
  // The folder's identity on its file system (the inode number on POSIX).
  virtual uint64_t identity() const = 0;
  // True when the folder is on a kernel pseudo file system.
  virtual bool on_pseudo_filesystem() const = 0;
};

// The full attributes of the child `name` of `dir` (what node_info reads by
// path), read relative to the open folder: one lookup, not a path
// resolution. Safe to call from several threads on one handle.
SysResult<NodeInfo> child_node_info(const DirHandle& dir, const std::string& name, FollowLinks follow);

}  // namespace tessel::platform
