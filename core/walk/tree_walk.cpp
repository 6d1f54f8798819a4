#include "core/walk/tree_walk.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/entries/entry.h"
#include "core/paths/path_text.h"

namespace tessel {

using platform::ChildItem;
using platform::ChildKind;
using platform::DirHandle;
using platform::FollowLinks;
using platform::NodeType;

platform::SysResult<platform::NodeInfo> WalkItem::info(FollowLinks follow) const {
  if (dir != nullptr) return dir->child_brief_info(name, follow);
  return platform::node_info(path, follow);
}

platform::SysResult<platform::ReadFile> WalkItem::open_file() const {
  auto seen = kind == ChildKind::File ? platform::Seen::Regular : platform::Seen::Unknown;
  if (dir != nullptr) return platform::ReadFile::open_child(*dir, name, seen);
  return platform::ReadFile::open(path, seen);
}

bool WalkItem::is_mount_point() const {
  if (!is_folder()) return false;
  auto own = info(FollowLinks::No);
  return own && own->device != device;
}

namespace {

struct Frame {
  std::string path;
  std::shared_ptr<DirHandle> dir;  // null while closed to keep within the limit
  bool drained = false;            // the names left are in `rest`, not in `dir`
  std::vector<ChildItem> rest;
  size_t rest_pos = 0;
  uint64_t device = 0;
  uint64_t identity = 0;
  std::optional<platform::SysError> error;  // why the listing ended early

  std::optional<ChildItem> next() {
    if (!drained) {
      auto item = dir->next();
      if (!item) error = dir->listing_error();
      return item;
    }
    if (rest_pos < rest.size()) return std::move(rest[rest_pos++]);
    return std::nullopt;
  }

  // Reads the remaining names (once) and closes the handle.
  void close() {
    if (!drained) {
      while (auto item = dir->next()) {
        if (item->kind == ChildKind::Unknown) item->kind = resolve(*item);
        rest.push_back(std::move(*item));
      }
      error = dir->listing_error();
      drained = true;
    }
    dir.reset();
  }

  ChildKind resolve(const ChildItem& item) const {
    auto info = dir ? dir->child_brief_info(item.name, FollowLinks::No)
                    : platform::node_info(join_path(path, item.name), FollowLinks::No);
    if (!info) return ChildKind::Special;  // vanished: neither entered nor read
    switch (info->type) {
      case NodeType::File: return ChildKind::File;
      case NodeType::Folder: return ChildKind::Folder;
      case NodeType::Link: return ChildKind::Link;
      case NodeType::Other: return ChildKind::Special;
    }
    return ChildKind::Special;
  }
};

class Walker {
 public:
  Walker(Recurse recurse, const std::function<Visit(const WalkItem&)>& visit,
         const std::function<Visit(const FolderDone&)>* done)
      : recurse_(recurse), visit_(visit), done_(done != nullptr && *done ? done : nullptr) {}

  void run(const std::string& root) { run(root, DirHandle::open(root, FollowLinks::Yes)); }

  void run(const std::string& root, platform::SysResult<std::unique_ptr<DirHandle>> dir) {
    if (!dir) {
      report_done(root, 0, nullptr, &dir.error());
      return;
    }
    if ((*dir)->on_pseudo_filesystem()) {
      report_done(root, 0, nullptr, nullptr);
      return;
    }
    push(root, std::move(*dir));
    while (!stack_.empty()) {
      auto item = stack_.back().next();
      if (!item) {
        if (!pop()) return;
        continue;
      }
      if (!step(std::move(*item))) return;
    }
  }

 private:
  void push(std::string path, std::unique_ptr<DirHandle> dir) {
    Frame f;
    f.path = std::move(path);
    f.device = dir->device();
    f.identity = dir->identity();
    f.dir = std::move(dir);
    stack_.push_back(std::move(f));
    ++open_;
  }

  bool report_done(const std::string& path, size_t depth, const DirHandle* dir, const platform::SysError* error) {
    if (done_ == nullptr) return true;
    return (*done_)(FolderDone{path, depth, dir, error}) != Visit::Stop;
  }

  // Leaves the top folder; false ends the walk. When the folder below it
  // was closed, it is opened again as the ".." of the one being left, while
  // that is still open: by path it might be out of reach.
  bool pop() {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    if (done.dir) --open_;
    if (!report_done(done.path, stack_.size(), done.dir.get(), done.error ? &*done.error : nullptr)) return false;
    if (stack_.empty()) return true;
    Frame& back = stack_.back();
    if (back.dir) return true;
    std::optional<std::unique_ptr<DirHandle>> again;
    if (done.dir) {
      if (auto parent = DirHandle::open_parent(*done.dir)) again = std::move(*parent);
    }
    if (!again) {
      auto by_path = DirHandle::open(back.path, stack_.size() == 1 ? FollowLinks::Yes : FollowLinks::No);
      if (by_path) again = std::move(*by_path);
    }
    // A folder moved meanwhile is not the one whose names are left.
    if (!again || (*again)->device() != back.device || (*again)->identity() != back.identity) return true;
    make_room();
    back.dir = std::move(*again);
    ++open_;
    return true;
  }

  // Visits one entry of the top frame and enters it when asked; false ends the walk.
  bool step(ChildItem item) {
    Frame& top = stack_.back();
    if (item.kind == ChildKind::Unknown) item.kind = top.resolve(item);
    // One path text is refilled for every entry: most entries are not
    // entered, and their paths need no room of their own.
    std::string& path = path_;
    path.assign(top.path);
    if (path.empty() || !platform::is_separator(path.back())) path.push_back(platform::kSeparator);
    path.append(item.name);
    WalkItem w{path, item.name, item.kind, top.dir.get(), stack_.size(), top.device, top.dir ? &top.dir : nullptr};
    Visit v = visit_(w);
    if (v == Visit::Stop) return false;
    if (v == Visit::SkipBelow || !w.is_folder() || recurse_ == Recurse::No) return true;
    return enter(path, item.name);
  }

  // Closes the oldest open folder below the top when the limit is reached.
  void make_room() {
    if (open_ < kMaxOpenFolders) return;
    for (auto& f : stack_) {
      if (f.dir) {
        f.close();
        --open_;
        return;
      }
    }
  }

  // Enters a folder; false when the walk is to end.
  bool enter(const std::string& path, const std::string& name) {
    Frame& parent = stack_.back();
    auto dir = parent.dir ? DirHandle::open_child(*parent.dir, name) : DirHandle::open(path, FollowLinks::No);
    if (!dir) return report_done(path, stack_.size(), nullptr, &dir.error());
    if ((*dir)->device() != parent.device && (*dir)->on_pseudo_filesystem()) {
      return report_done(path, stack_.size(), nullptr, nullptr);
    }
    // Room is made after the open: the parent's handle was needed for it.
    make_room();
    push(path, std::move(*dir));
    return true;
  }

  Recurse recurse_;
  std::string path_;
  const std::function<Visit(const WalkItem&)>& visit_;
  const std::function<Visit(const FolderDone&)>* done_;
  std::vector<Frame> stack_;
  size_t open_ = 0;
};

}  // namespace

void walk_tree(const std::string& root, Recurse recurse, const std::function<Visit(const WalkItem&)>& visit) {
  Walker(recurse, visit, nullptr).run(root);
}

void walk_tree(const std::string& root, Recurse recurse, const WalkHooks& hooks) {
  Walker(recurse, hooks.visit, &hooks.done).run(root);
}

void walk_tree_at(const DirHandle& parent, const std::string& name, const std::string& root, Recurse recurse,
                  const WalkHooks& hooks) {
  Walker(recurse, hooks.visit, &hooks.done).run(root, DirHandle::open_child(parent, name));
}

}  // namespace tessel
