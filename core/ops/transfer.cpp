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
  // folder that is gone fails the copy with the target's path.
  auto copier = FileCopier::open(from, to);
  if (!copier) return fail(failure_message(copier.error(), from, to));
  made = true;
  FileCopier& c = **copier;
  if (size < kBlockCopyThreshold) {
    // One go, like the system's single-file copy: on failure no partial
    // file is left behind.
    for (;;) {
      auto n = c.copy_block(kBlockCopyThreshold);
      if (!n) {
        c.discard();
        made = false;
        return fail(failure_message(n.error(), from, to));
      }
      if (*n == 0) break;
    }
    if (auto done = c.finish(); !done) {
      c.discard();
      made = false;
      return fail(failure_message(done.error(), from, to));
    }
    progress.advance(size, from);
    return Ok{};
  }
  for (;;) {
    if (auto cancel = progress.check_cancel()) {
      c.discard();
      made = false;
      return fail(std::move(*cancel));
    }
    auto n = c.copy_block(kCopyBlock);
    if (!n) return fail(failure_message(n.error(), from, to));  // the partial file stays, journaled
    if (*n == 0) break;
    progress.advance(*n, from);
  }
  if (auto done = c.finish(); !done) return fail(failure_message(done.error(), from, to));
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
  if (auto removed = remove_path(from); !removed) return fail(io_error_message(removed.error(), from));
  return Ok{};
}

platform::SysResult<Ok> remove_path(const std::string& path) {
  auto own = platform::node_info(path, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  if (own->type == NodeType::Folder) return platform::remove_tree(path);
  return platform::remove_file(path);
}

}  // namespace tessel
