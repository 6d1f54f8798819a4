// TreeWalk: the one depth-first walk of a folder tree, shared by search,
// folder comparison, copying, placing extracted items and the checks before
// a delete or an undo. Each folder is followed at once by its contents, its
// entries in the order the file system gives them, and then by a call that
// says the folder is done, so a visitor can finish a folder (a copy sets
// the copied folder's times) with everything below it known. Links
// below the root are never entered (a root that is a link to a folder is),
// kernel pseudo file systems are never entered, and folders that can't be
// read are skipped.
//
// Every folder is opened relative to its parent's open handle, so a tree
// deeper than the longest path the system accepts is walked whole. At most
// kMaxOpenFolders folder handles are open at once: deeper than that, the
// oldest open folder's remaining names are read into memory and its handle
// closed; when the walk comes back up to it, it is opened again from the
// folder below it (its ".."), checked to be the same folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel {

inline constexpr size_t kMaxOpenFolders = 10;

// One entry met by the walk. `dir` is its open folder, or null when that
// folder could not be opened again (see above); the helpers then go by path.
struct WalkItem {
  const std::string& path;
  const std::string& name;  // the system's bytes
  platform::ChildKind kind;  // never Unknown
  const platform::DirHandle* dir;
  size_t depth;     // 1 for the root's own entries
  uint64_t device;  // the file system of the folder that holds the entry
  const std::shared_ptr<platform::DirHandle>* dir_owner;  // what share_dir hands out

  // A share of `dir` (null with it) for work done after the visit, on any
  // thread: the folder's handle stays open until the last share is gone,
  // even after the walk has left or closed the folder. Each share held
  // counts against the caller's bound of open handles.
  std::shared_ptr<const platform::DirHandle> share_dir() const {
    return dir_owner != nullptr ? *dir_owner : nullptr;
  }

  platform::SysResult<platform::NodeInfo> info(platform::FollowLinks follow) const;
  platform::SysResult<platform::ReadFile> open_file() const;
  bool is_folder() const { return kind == platform::ChildKind::Folder; }
  // True for a folder on another file system than the one holding it (a
  // mount point); reads the folder's attributes.
  bool is_mount_point() const;
};

enum class Visit { Continue, SkipBelow, Stop };

enum class Recurse { No, Yes };

// The end of a folder: the root (depth 0) or one the visitor entered. Every
// entry of it was visited, unless `error` says why not.
struct FolderDone {
  const std::string& path;
  size_t depth;
  // Its open handle, or null when it is out of reach or was never opened.
  const platform::DirHandle* dir;
  // Why the folder was not read whole: it couldn't be opened, or its
  // listing failed part way. Null when it was (a pseudo file system left
  // out counts as read: it holds nothing a walk reports).
  const platform::SysError* error;
};

struct WalkHooks {
  std::function<Visit(const WalkItem&)> visit;
  // Optional: called once for the root and for each folder the visit
  // answered Continue for, after its contents. Stop ends the walk.
  std::function<Visit(const FolderDone&)> done;
};

// Walks below `root` (the root itself is not visited). The visitor answers
// whether to enter a folder (Continue), leave it out (SkipBelow) or end the
// walk (Stop). A root that doesn't exist or can't be read visits nothing.
void walk_tree(const std::string& root, Recurse recurse, const std::function<Visit(const WalkItem&)>& visit);
void walk_tree(const std::string& root, Recurse recurse, const WalkHooks& hooks);
// The same below the child folder `name` of the open folder `parent` (never
// a link), whose path `root` the walk reports: it works whatever the
// path's length, and a link swapped in for the folder is not walked.
void walk_tree_at(const platform::DirHandle& parent, const std::string& name, const std::string& root,
                  Recurse recurse, const WalkHooks& hooks);

// The unordered mode, for work whose result doesn't depend on the order (a
// sum): `threads` threads share the tree folder by folder. Each folder
// reached is read whole and handed, with its open handle, to the visitor on
// whichever thread reached it; the visitor appends to `enter` the names of
// the child folders to walk into. Every folder is opened relative to its
// parent, at most a few handles open per thread, so every depth is reached.
// The root may be a link to a folder; pseudo file systems are never
// entered. When `cancel` is set the walk ends at the next folder.
struct UnorderedFolder {
  const platform::DirHandle& dir;
  const platform::ChildList& children;
  size_t worker;  // which of the walk's threads calls, from 0
  std::vector<std::string>& enter;
};
using UnorderedVisit = std::function<void(UnorderedFolder&)>;
void walk_tree_unordered(const std::string& root, size_t threads, const std::atomic<bool>& cancel,
                         const UnorderedVisit& visit);

}  // namespace tessel
