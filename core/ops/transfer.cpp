#include "core/ops/transfer.h"

#include "core/entries/entry.h"
#include "core/ops/op_paths.h"
#include "core/text/utf8.h"
#include "platform/file_ops.h"

namespace tessel {

using platform::FileCopier;
using platform::FollowLinks;
using platform::NodeType;

namespace {

std::string failure_message(const FileCopier::Failure& f, const std::string& from, const std::string& to) {
  return io_error_message(f.error, f.side == FileCopier::Side::Source ? from : to);
}

Status<std::string> copy_any(const std::string& from, const std::string& to, JobProgress& progress, bool& made,
                             bool top);

Status<std::string> copy_folder(const std::string& from, const std::string& to, JobProgress& progress, bool& made,
                                bool top) {
  if (std::string parent = parent_folder(to); top && !parent.empty()) {
    if (auto ok = platform::make_folders(parent); !ok) return fail(io_error_message(ok.error(), to));
  }
  if (auto ok = platform::make_folder(to); !ok) return fail(io_error_message(ok.error(), to));
  made = true;
  auto reader = platform::FolderReader::open(from);
  if (!reader) return fail(io_error_message(reader.error(), from));
  while (auto item = (*reader)->next()) {
    if (!*item) return fail(item->error().text);
    const std::string& name = item->value();
    bool child_made = false;
    auto copied = copy_any(join_path(from, name), join_path(to, name), progress, child_made, false);
    if (!copied) return copied;
  }
  (void)platform::copy_folder_attributes(from, to);
  return Ok{};
}

Status<std::string> copy_file(const std::string& from, const std::string& to, uint64_t size, JobProgress& progress,
                              bool& made) {
  // Unlike a folder, a file is not given missing parent folders: a target
  // folder that is gone fails the copy with the target's path. The copy
  // carries its name only once it is complete (FileCopier), so a failure,
  // a cancel or a killed process never leaves a partial file under it.
  auto copier = FileCopier::open(from, to);
  if (!copier) return fail(failure_message(copier.error(), from, to));
  FileCopier& c = **copier;
  const bool in_blocks = size >= kBlockCopyThreshold;
  for (;;) {
    if (in_blocks) {
      if (auto cancel = progress.check_cancel()) {
        c.discard();
        return fail(std::move(*cancel));
      }
    }
    auto n = c.copy_block(in_blocks ? kCopyBlock : kBlockCopyThreshold);
    if (!n) {
      c.discard();
      return fail(failure_message(n.error(), from, to));
    }
    if (*n == 0) break;
    if (in_blocks) progress.advance(*n, from);
  }
  if (auto done = c.finish(); !done) return fail(failure_message(done.error(), from, to));
  made = true;
  if (!in_blocks) progress.advance(size, from);
  return Ok{};
}

// `top`: the item the caller named, whose target's parents may be missing;
// below it every parent was just made by this copy.
Status<std::string> copy_any(const std::string& from, const std::string& to, JobProgress& progress, bool& made,
                             bool top) {
  auto own = platform::node_info(from, FollowLinks::No);
  if (!own) return fail(io_error_message(own.error(), from));
  if (own->type == NodeType::Folder) return copy_folder(from, to, progress, made, top);
  if (auto cancel = progress.check_cancel()) return fail(std::move(*cancel));
  if (own->type == NodeType::Link) {
    auto target = platform::node_info(from, FollowLinks::Yes);
    if (!target) return fail(io_error_message(target.error(), from));
    own = std::move(target);
    if (own->type == NodeType::Folder) {
      return fail(lossy_utf8(from) + " is a link to a folder, which Tessel doesn't copy.");
    }
  }
  if (own->type != NodeType::File) {
    return fail(lossy_utf8(from) + " is a pipe, socket or device, which Tessel doesn't copy.");
  }
  return copy_file(from, to, own->size, progress, made);
}

}  // namespace

Status<std::string> copy_item(const std::string& from, const std::string& to, JobProgress& progress, bool* made_out) {
  bool made = false;
  auto result = copy_any(from, to, progress, made, true);
  if (made_out != nullptr) *made_out = made;
  return result;
}

Status<std::string> move_item(const std::string& from, const std::string& to, JobProgress& progress) {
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

std::optional<MadeStamp> stamp_of(const std::string& path) {
  auto info = platform::node_info(path, FollowLinks::No);
  if (!info) return std::nullopt;
  return MadeStamp{info->device,         info->inode,           info->size,
                   info->modified.sec,   info->modified.nsec,   info->changed.sec,
                   info->changed.nsec};
}

namespace {

bool newer(const platform::FileTime& t, const MadeStamp& stamp) {
  return t.sec > stamp.changed_sec || (t.sec == stamp.changed_sec && t.nsec > stamp.changed_nsec);
}

// Anything below `folder` changed after the stamp.
bool changed_below(const std::string& folder, const MadeStamp& stamp) {
  auto reader = platform::FolderReader::open(folder);
  if (!reader) return true;  // unreadable now: not as the copy left it
  while (auto item = (*reader)->next()) {
    if (!*item) return true;
    auto info = (*reader)->child_info(item->value(), FollowLinks::No);
    if (!info || newer(info->changed, stamp)) return true;
    if (info->type == NodeType::Folder && changed_below(join_path(folder, item->value()), stamp)) return true;
  }
  return false;
}

}  // namespace

bool changed_since(const std::string& path, const MadeStamp& stamp) {
  auto info = platform::node_info(path, FollowLinks::No);
  if (!info) return true;
  if (info->device != stamp.device || info->inode != stamp.inode) return true;
  if (info->modified.sec != stamp.modified_sec || info->modified.nsec != stamp.modified_nsec) return true;
  if (newer(info->changed, stamp)) return true;
  if (info->type == NodeType::Folder) return changed_below(path, stamp);
  return info->size != stamp.size;
}

platform::SysResult<Ok> remove_path(const std::string& path) {
  auto own = platform::node_info(path, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  if (own->type == NodeType::Folder) return platform::remove_tree(path);
  return platform::remove_file(path);
}

}  // namespace tessel
