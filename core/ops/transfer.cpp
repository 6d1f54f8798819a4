/*
 * Copies, moves, stamps and removes items, with every copy going through one copy_into that looks
 * at the item itself without following links and sends it to copy_folder_into or copy_file_into.
 * The public copy routines wrap it and report `made` only when the caller gives a pointer.
 * move_item and move_child try a rename first and otherwise copy, flush the copy to disk, then
 * remove the source. A MadeStamp records an item's identity, size and times, and changed_since
 * compares an item against one, walking below a folder.
 */
#include "core/ops/transfer.h"

#include "core/entries/entry.h"
#include "core/ops/copy_tree.h"
#include "core/ops/op_paths.h"
#include "core/paths/path_text.h"
#include "core/walk/tree_walk.h"
#include "platform/dir_handle.h"
#include "core/text/utf8.h"
#include "platform/file_ops.h"

namespace tessel {

using platform::DirHandle;
using platform::FollowLinks;
using platform::NodeType;

namespace {

// Copies `from` (the child `from_name` of `from_dir`, or the path itself
// when that is null) into the child `name` of `into`.
Status<std::string> copy_into(const DirHandle* from_dir, const std::string& from_name, const std::string& from,
                              const DirHandle& into, const std::string& name, const std::string& to,
                              JobProgress& progress, bool& made) {
  // Looks up the child of the open folder when one is given, else the path itself, so the same
  // type checks serve both kinds of caller.
  auto info = [&](FollowLinks follow) {
    return from_dir != nullptr ? from_dir->child_info(from_name, follow) : platform::node_info(from, follow);
  };
  auto own = info(FollowLinks::No);
  if (!own) return fail(io_error_message(own.error(), from));
  // A folder is handed on before the cancel check below, so that check runs here only for files,
  // links and the special items that are refused.
  if (own->type == NodeType::Folder) return copy_folder_into(from_dir, from_name, from, into, name, to, progress, made);
  if (auto cancel = progress.check_cancel()) return fail(std::move(*cancel));
  // A link is followed once to learn what it points to: a link to a folder is refused, and a link
  // to a file goes on as that file, since `own` takes the target's info.
  if (own->type == NodeType::Link) {
    auto target = info(FollowLinks::Yes);
    if (!target) return fail(io_error_message(target.error(), from));
    if (target->type == NodeType::Folder) return fail(link_to_folder_text(from));
    own = std::move(target);
  }
  // Pipes, sockets, devices and anything else that is not a plain file end here with a message.
  if (own->type != NodeType::File) return fail(special_file_text(from));
  return copy_file_into(from_dir, from_name, into, name, from, to, progress, made);
}

Status<std::string> copy_into(const std::string& from, const DirHandle& into, const std::string& name,
                              const std::string& to, JobProgress& progress, bool& made) {
  // With no open folder the path serves as `from_name` too, and `info` then looks up the path.
  return copy_into(nullptr, from, from, into, name, to, progress, made);
}

Status<std::string> copy_any(const std::string& from, const std::string& to, JobProgress& progress, bool& made) {
  // An empty parent means `to` has no folder part: for "x.txt" the copy is made in ".".
  std::string parent = parent_folder(to);
  // A folder is given the missing folders above it; a file is not: a
  // target folder that is gone fails its copy with the target's path.
  auto own = platform::node_info(from, FollowLinks::No);
  if (own && own->type == NodeType::Folder && !parent.empty()) {
    if (auto ok = platform::make_folders(parent); !ok) return fail(io_error_message(ok.error(), to));
  }
  auto into = DirHandle::open(parent.empty() ? "." : parent, FollowLinks::Yes);
  // When the parent can't be opened and the source can't be read either, the error names the
  // source.
  if (!into) {
    if (!own) return fail(io_error_message(own.error(), from));
    return fail(io_error_message(into.error(), to));
  }
  // The last part of `to` is the name made inside the opened parent.
  return copy_into(from, **into, last_component(to), to, progress, made);
}

}  // namespace

Status<std::string> copy_item(const std::string& from, const std::string& to, JobProgress& progress, bool* made_out) {
  bool made = false;
  auto result = copy_any(from, to, progress, made);
  if (made_out != nullptr) *made_out = made;
  return result;
}

Status<std::string> copy_item_into(const std::string& from, const DirHandle& into, const std::string& name,
                                   const std::string& to, JobProgress& progress, bool* made_out) {
  bool made = false;
  auto result = copy_into(from, into, name, to, progress, made);
  if (made_out != nullptr) *made_out = made;
  return result;
}

Status<std::string> copy_child_into(const DirHandle& from_dir, const std::string& from_name, const std::string& from,
                                    const DirHandle& into, const std::string& name, const std::string& to,
                                    JobProgress& progress, bool* made_out) {
  bool made = false;
  auto result = copy_into(&from_dir, from_name, from, into, name, to, progress, made);
  if (made_out != nullptr) *made_out = made;
  return result;
}

Status<std::string> move_child(const DirHandle& from_dir, const std::string& from_name, const std::string& from,
                               const DirHandle& into, const std::string& name, const std::string& to,
                               JobProgress& progress) {
  // On a rename, progress advances by the file's size, or by 0 for a folder.
  auto renamed = platform::rename_child(from_dir, from_name, into, name);
  if (renamed) {
    auto info = into.child_info(name, FollowLinks::No);
    progress.advance(info && info->type != NodeType::Folder ? info->size : 0, from);
    return Ok{};
  }
  bool made = false;
  auto copied = copy_into(&from_dir, from_name, from, into, name, to, progress, made);
  if (!copied) {
    // The target is removed only when this call made it.
    if (made) (void)platform::remove_child(into, name);
    return copied;
  }
  // Same order as move_item: the copy is flushed before the source is removed, and a failed flush
  // removes the copy and keeps the source.
  if (auto flushed = platform::flush_child_to_disk(into, name); !flushed) {
    (void)platform::remove_child(into, name);
    return fail(io_error_message(flushed.error(), to));
  }
  // When the source can't be removed, both copies stay and the error names the source.
  if (auto removed = platform::remove_child(from_dir, from_name); !removed) {
    return fail(io_error_message(removed.error(), from));
  }
  return Ok{};
}

Status<std::string> move_item(const std::string& from, const std::string& to, JobProgress& progress) {
  // The rename never replaces an existing `to`.
  if (platform::rename_no_replace(from, to)) {
    auto info = platform::node_info(to, FollowLinks::No);
    progress.advance(info && info->type != NodeType::Folder ? info->size : 0, from);
    return Ok{};
  }
  bool made = false;
  auto copied = copy_item(from, to, progress, &made);
  if (!copied) {
    if (made) (void)remove_path(to);
    return copied;
  }
  // The copy reaches the disk before the source goes: a power cut between
  // the two must not lose both.
  if (auto flushed = platform::flush_to_disk(to); !flushed) {
    (void)remove_path(to);
    return fail(io_error_message(flushed.error(), to));
  }
  if (auto removed = remove_path(from); !removed) return fail(io_error_message(removed.error(), from));
  return Ok{};
}

namespace {

std::optional<MadeStamp> stamp_from(const platform::SysResult<platform::NodeInfo>& info) {
  if (!info) return std::nullopt;
  return MadeStamp{info->device,         info->inode,           info->size,
                   info->modified.sec,   info->modified.nsec,   info->changed.sec,
                   info->changed.nsec};
}

}  // namespace

std::optional<MadeStamp> stamp_of(const std::string& path) {
  return stamp_from(platform::node_info(path, FollowLinks::No));
}

std::optional<MadeStamp> stamp_of_child(const DirHandle& dir, const std::string& name) {
  return stamp_from(dir.child_info(name, FollowLinks::No));
}

namespace {

bool newer(const platform::FileTime& t, const MadeStamp& stamp) {
  // Strictly later only: against a stamp changed at 100 s 500 ns, a time of 100 s 500 ns is not
  // newer and 100 s 600 ns is.
  return t.sec > stamp.changed_sec || (t.sec == stamp.changed_sec && t.nsec > stamp.changed_nsec);
}

// Anything below `folder` changed after the stamp, at any depth.
bool changed_below(const std::string& folder, const MadeStamp& stamp) {
  bool changed = false;
  WalkHooks hooks;
  // An item whose info can't be read counts as changed, and the walk stops at the first changed
  // item.
  hooks.visit = [&](const WalkItem& item) {
    auto info = item.dir != nullptr ? item.dir->child_info(item.name, FollowLinks::No)
                                    : platform::node_info(item.path, FollowLinks::No);
    if (info && !newer(info->changed, stamp)) return Visit::Continue;
    changed = true;
    return Visit::Stop;
  };
  // A folder that can't be read now is not as the copy left it.
  hooks.done = [&](const FolderDone& done) {
    if (done.error == nullptr) return Visit::Continue;
    changed = true;
    return Visit::Stop;
  };
  walk_tree(folder, Recurse::Yes, hooks);
  return changed;
}

}  // namespace

bool changed_since(const std::string& path, const MadeStamp& stamp) {
  auto info = platform::node_info(path, FollowLinks::No);
  if (!info) return true;
  // Checked in order: another object, another last-write time, a later change time, then the
  // contents below a folder or the size of anything else.
  if (info->device != stamp.device || info->inode != stamp.inode) return true;
  if (info->modified.sec != stamp.modified_sec || info->modified.nsec != stamp.modified_nsec) return true;
  if (newer(info->changed, stamp)) return true;
  if (info->type == NodeType::Folder) return changed_below(path, stamp);
  return info->size != stamp.size;
}

platform::SysResult<Ok> remove_path(const std::string& path) {
  auto own = platform::node_info(path, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  // A folder goes with everything below it; a file, link or other item is removed by itself, since
  // the lookup does not follow links.
  if (own->type == NodeType::Folder) return platform::remove_tree(path);
  return platform::remove_file(path);
}

}  // namespace tessel
