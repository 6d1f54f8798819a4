// DirHandle: the one open folder of the backend. Every folder that is read
// (a listing, a walk, a measure) or written into by a job is a DirHandle:
// opened relative to its parent's handle (no path resolution per folder),
// its children listed in large blocks straight from the system with the
// kind the listing gives, and each child's attributes read relative to it.
// So a walk reaches depths whose paths are longer than the system accepts,
// and a job writes into the very folder it checked (platform/file_ops.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

// What the listing says of a child; Unknown when the file system does not
// tell (then child_info answers). Special: FIFO, socket or device.
enum class ChildKind { File, Folder, Link, Special, Unknown };

struct ChildItem {
  std::string name;  // the system's bytes
  ChildKind kind = ChildKind::Unknown;
};

// The children of one folder: names (the system's bytes, each ending in a
// NUL) with the kind the listing gives. Reused from folder to folder, it
// keeps its room.
class ChildList {
 public:
  size_t size() const { return items_.size(); }
  const char* name(size_t i) const { return text_.data() + items_[i].offset; }
  ChildKind kind(size_t i) const { return items_[i].kind; }
  void clear() {
    text_.clear();
    items_.clear();
  }
  void add(std::string_view name, ChildKind kind) {
    items_.push_back(Item{text_.size(), kind});
    text_.append(name);
    text_.push_back('\0');
  }

 private:
  friend class DirHandle;
  struct Item {
    size_t offset;
    ChildKind kind;
  };
  std::string text_;
  std::vector<Item> items_;
  std::vector<char> block_;  // the system's raw listing, read into
};

// The kind and length of a child, a link described by itself.
struct ChildSize {
  NodeType type = NodeType::Other;
  uint64_t size = 0;
};

// One open folder. Holds one system handle until destroyed. A folder the
// user may enter and write into but not read opens too: its handle names
// children (to create, rename, remove or describe them) and its listing
// fails at once with the refusal. The listing
// calls (next, read_names, read_children) share one position and are made
// from one thread; the attribute reads are safe from several threads at once.
class DirHandle {
 public:
  // Opens `path`; FollowLinks::Yes for a folder the user named (a walk's
  // root, a job's destination), which may be a link.
  static SysResult<std::unique_ptr<DirHandle>> open(const std::string& path, FollowLinks follow);
  // Opens the child folder `name` of `parent`; a link is never followed.
  static SysResult<std::unique_ptr<DirHandle>> open_child(const DirHandle& parent, const std::string& name);
  // Opens the folder that holds `child` (its ".."), for a walk that had to
  // close that folder's handle and must go on in it at a depth whose path
  // is too long to open. The caller checks identity() against the folder
  // it expects, as the child may have been moved meanwhile.
  static SysResult<std::unique_ptr<DirHandle>> open_parent(const DirHandle& child);
  ~DirHandle();
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;

  // The next child ("." and ".." never appear); nullopt at the end or when
  // the listing fails (the rest of the folder is then skipped).
  std::optional<ChildItem> next();
  // After the listing ended: the error that ended it early, or nullopt
  // when every child was listed.
  std::optional<SysError> listing_error() const;
  // Calls `visit` with every name left, in the system's order, without a
  // string per name. False when the listing failed part way (the names
  // before the failure were visited).
  bool read_names(const std::function<void(std::string_view)>& visit);
  // Appends every child left to `out`, reading into the list's own block.
  // False when the listing failed part way; the children read are kept.
  bool read_children(ChildList& out);

  // All the attributes of the child `name` (what node_info reads by path).
  SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) const;
  // The attributes a walk asks of each entry: type, size, modification
  // time, read-only bit and device (no birth or change time, no inode).
  SysResult<NodeInfo> child_brief_info(const std::string& name, FollowLinks follow) const;
  // The attributes a listing shows of a child: type, size, modification
  // and creation times and read-only bit (device, inode and change time are
  // not asked for, and a network file system answers from what it holds).
  SysResult<NodeInfo> child_entry_info(const char* name, FollowLinks follow) const;
  // The kind and length of the child `name`, never following a link.
  SysResult<ChildSize> child_size(const char* name) const;

  // The file system this folder lives on; a change marks a mount point.
  uint64_t device() const { return device_; }
  // The folder's identity on its file system (the inode number on POSIX).
  uint64_t identity() const { return identity_; }
  // True when the folder is on a kernel pseudo file system.
  bool on_pseudo_filesystem() const;

  // The system's handle, for the platform's own code.
  intptr_t handle() const { return handle_; }

 private:
  DirHandle(intptr_t handle, uint64_t device, uint64_t identity)
      : handle_(handle), device_(device), identity_(identity) {}
  // Takes over a handle just opened (or the failure of its opening).
  static SysResult<std::unique_ptr<DirHandle>> wrap(intptr_t handle);
  // Opens `name` relative to the folder handle `parent`.
  static SysResult<std::unique_ptr<DirHandle>> open_at(intptr_t parent, const char* name, FollowLinks follow);

  intptr_t handle_;
  uint64_t device_;
  uint64_t identity_;
  // The block of the listing being handed out by next().
  std::unique_ptr<char[]> block_;
  size_t block_pos_ = 0;
  size_t block_filled_ = 0;
  bool listing_done_ = false;
  int listing_error_ = 0;
};

}  // namespace tessel::platform
