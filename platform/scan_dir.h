// Folders read whole, for walks that need no order (measuring). A listing
// is read in large blocks straight from the system into one reusable list
// (no allocation per name), and a child's size is read relative to the open
// folder, asking the system only for its kind and length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analysis_fs.h"
#include "platform/fs.h"

namespace tessel::platform {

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
  friend class ScanDir;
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

// One open folder. Movable, not copyable; holds one system handle.
class ScanDir {
 public:
  // Opens `path`; FollowLinks::Yes for a walk's root, which may be a link.
  static SysResult<ScanDir> open(const std::string& path, FollowLinks follow);
  ScanDir(ScanDir&& other) noexcept;
  ScanDir& operator=(ScanDir&& other) noexcept;
  ScanDir(const ScanDir&) = delete;
  ScanDir& operator=(const ScanDir&) = delete;
  ~ScanDir();

  // Opens the child folder `name`; a link is never followed.
  SysResult<ScanDir> open_child(const char* name) const;
  // Opens the folder that holds this one (its ".."), for a walk that closed
  // that folder's handle; the caller checks its identity.
  SysResult<ScanDir> open_parent() const;

  // Appends every child ("." and ".." left out) to `out`. False when the
  // listing failed part way; the children read until then are kept.
  bool read_children(ChildList& out) const;
  // The kind and length of the child `name`, never following a link. Safe
  // to call from several threads at once.
  SysResult<ChildSize> child_size(const char* name) const;

  uint64_t device() const { return device_; }
  uint64_t identity() const { return identity_; }
  // True when the folder is on a kernel pseudo file system.
  bool on_pseudo_filesystem() const;

 private:
  ScanDir(int fd, uint64_t device, uint64_t identity) : fd_(fd), device_(device), identity_(identity) {}
  static SysResult<ScanDir> wrap(int fd);

  int fd_ = -1;
  uint64_t device_ = 0;
  uint64_t identity_ = 0;
};

}  // namespace tessel::platform
