/*
 * Walks a folder tree depth first while keeping the number of open folder handles bounded. Walker
 * keeps a stack of Frames, one per folder being listed: run takes the next child of the top frame,
 * step hands it to the visitor as a WalkItem and, when asked, enter opens it through its parent's
 * handle and pushes it. Once kMaxOpenFolders handles are open, enter reads the shallowest open
 * frame's remaining names into memory and closes it. WalkItem's info and open_file go through the
 * parent handle when one is set and fall back to the full path otherwise.
 */
#include "core/search/tree_walk.h"

#include "core/entries/entry.h"

namespace tessel {

using platform::ChildItem;
using platform::ChildKind;
using platform::DirHandle;
using platform::FollowLinks;
using platform::NodeType;

platform::SysResult<platform::NodeInfo> WalkItem::info(FollowLinks follow) const {
  if (dir != nullptr) return dir->child_info(name, follow);
  return platform::node_info(path, follow);
}

platform::SysResult<platform::ReadFile> WalkItem::open_file() const {
  auto seen = kind == ChildKind::File ? platform::Seen::Regular : platform::Seen::Unknown;
  if (dir != nullptr) return platform::ReadFile::open_child(*dir, name, seen);
  return platform::ReadFile::open(path, seen);
}

namespace {

struct Frame {
  std::string path;
  std::unique_ptr<DirHandle> dir;  // null once drained
  std::vector<ChildItem> rest;     // names read ahead when the handle was closed
  size_t rest_pos = 0;
  uint64_t device = 0;

  // Reads from the handle while it is open, then from the names read ahead by drain.
  std::optional<ChildItem> next() {
    if (dir) return dir->next();
    if (rest_pos < rest.size()) return std::move(rest[rest_pos++]);
    return std::nullopt;
  }

  // Reads the remaining names and closes the handle.
  void drain() {
    while (auto item = dir->next()) {
      // Unknown kinds are resolved now, while dir is still set, so resolve can ask the open handle
      // rather than the path.
      if (item->kind == ChildKind::Unknown) item->kind = resolve(*item);
      rest.push_back(std::move(*item));
    }
    dir.reset();
  }

  ChildKind resolve(const ChildItem& item) const {
    auto info = dir ? dir->child_info(item.name, FollowLinks::No)
                    : platform::node_info(join_path(path, item.name), FollowLinks::No);
    if (!info) return ChildKind::Special;  // vanished: neither entered nor read
    switch (info->type) {
      case NodeType::File: return ChildKind::File;
      case NodeType::Folder: return ChildKind::Folder;
      case NodeType::Link: return ChildKind::Link;
      case NodeType::Other: return ChildKind::Special;
    }
    // Reached only for a type outside the four listed.
    return ChildKind::Special;
  }
};

class Walker {
 public:
  Walker(Recurse recurse, const std::function<Visit(const WalkItem&)>& visit) : recurse_(recurse), visit_(visit) {}

  void run(const std::string& root) {
    auto dir = DirHandle::open(root, FollowLinks::Yes);
    // A root that cannot be opened, or lies on a pseudo filesystem, yields no visits. The root is
    // opened following links, so a link to a folder is entered; children are not.
    if (!dir || (*dir)->on_pseudo_filesystem()) return;
    uint64_t device = (*dir)->device();
    stack_.push_back(Frame{root, std::move(*dir), {}, 0, device});
    open_ = 1;
    while (!stack_.empty()) {
      auto item = stack_.back().next();
      if (!item) {
        // A drained frame was taken off open_ when it was drained, so only a frame still holding
        // its handle counts down here.
        if (stack_.back().dir) --open_;
        stack_.pop_back();
        continue;
      }
      if (!step(std::move(*item))) return;
    }
  }

 private:
  // Visits one entry of the top frame and enters it when asked; false ends the walk.
  bool step(ChildItem item) {
    Frame& top = stack_.back();
    if (item.kind == ChildKind::Unknown) item.kind = top.resolve(item);
    std::string path = join_path(top.path, item.name);
    WalkItem w{path, item.name, item.kind, top.dir.get(), stack_.size()};
    Visit v = visit_(w);
    if (v == Visit::Stop) return false;
    // Only folders are entered, and only with recursion on and the visitor not asking to skip.
    if (v == Visit::SkipBelow || !w.is_folder() || recurse_ == Recurse::No) return true;
    enter(std::move(path), item.name);
    return true;
  }

  void enter(std::string path, const std::string& name) {
    // At the limit the shallowest frame still holding a handle is drained first, so the new
    // folder's handle keeps open_ at most kMaxOpenFolders.
    if (open_ >= kMaxOpenFolders) {
      for (auto& f : stack_) {
        if (f.dir) {
          f.drain();
          --open_;
          break;
        }
      }
    }
    Frame& parent = stack_.back();
    // Opened relative to the parent's handle when it is open; after the parent is drained, by path
    // without following links.
    auto dir = parent.dir ? DirHandle::open_child(*parent.dir, name) : DirHandle::open(path, FollowLinks::No);
    if (!dir) return;
    uint64_t device = (*dir)->device();
    // The pseudo filesystem test is made only when the folder is on another device than its
    // parent.
    if (device != parent.device && (*dir)->on_pseudo_filesystem()) return;
    stack_.push_back(Frame{std::move(path), std::move(*dir), {}, 0, device});
    ++open_;
  }

  Recurse recurse_;
  // Held by reference: the function must outlive the Walker, which it does in walk_tree, where the
  // Walker is a temporary.
  const std::function<Visit(const WalkItem&)>& visit_;
  std::vector<Frame> stack_;
  size_t open_ = 0;
};

}  // namespace

void walk_tree(const std::string& root, Recurse recurse, const std::function<Visit(const WalkItem&)>& visit) {
  Walker(recurse, visit).run(root);
}

}  // namespace tessel
