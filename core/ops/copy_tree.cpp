#include "core/ops/copy_tree.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/codecs/codecs.h"
#include "core/entries/entry.h"
#include "core/ops/transfer.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "core/walk/tree_walk.h"
#include "platform/file_ops.h"

namespace tessel {

using platform::ChildKind;
using platform::DirHandle;
using platform::FileCopier;
using platform::FollowLinks;
using platform::NodeType;

std::string link_to_folder_text(const std::string& path) {
  return lossy_utf8(path) + " is a link to a folder, which Tessel doesn't copy.";
}

std::string special_file_text(const std::string& path) {
  return lossy_utf8(path) + " is a pipe, socket or device, which Tessel doesn't copy.";
}

namespace {

// The copy's bytes read back from the disk, compared by CRC-32 (ISA-L's,
// the cheapest digest that catches a changed or lost block) with what the
// copy read from the source. A mismatch is the job's failure for that file.
Status<std::string> verify_copy(FileCopier& c, uint32_t source_crc, bool in_blocks, const std::string& from,
                                const std::string& to, JobProgress& progress) {
  auto lib = codecs();
  if (!lib) return fail(lib.error());
  progress.set_phase("verifying");
  uint32_t crc = 0;
  uint64_t read = 0;
  for (;;) {
    if (in_blocks) {
      if (auto cancel = progress.check_cancel()) return fail(std::move(*cancel));
    }
    auto n = c.read_back(kCopyBlock, [&](const unsigned char* p, size_t count) {
      crc = (*lib)->crc32_gzip_refl(crc, p, count);
    });
    if (!n) return fail(io_error_message(n.error().error, to));
    if (*n == 0) break;
    read += *n;
    if (in_blocks) progress.advance(*n, from);
  }
  if (!in_blocks) progress.advance(read, from);
  progress.set_phase("");
  if (crc != source_crc || read != c.size()) {
    return fail("The copy of " + lossy_utf8(from) +
                " didn't read back the same as the original, so it was removed; the original is as it was.");
  }
  return Ok{};
}

}  // namespace

Status<std::string> copy_file_into(const DirHandle* from_dir, const std::string& from_name, const DirHandle& into,
                                   const std::string& name, const std::string& from, const std::string& to,
                                   JobProgress& progress, bool& made) {
  auto failure = [&](const FileCopier::Failure& f) {
    return fail(io_error_message(f.error, f.side == FileCopier::Side::Source ? from : to));
  };
  auto copier = FileCopier::open_at(from_dir, from_name, into, name);
  if (!copier) return failure(copier.error());
  FileCopier& c = **copier;
  const uint64_t size = c.size();
  const bool in_blocks = size >= kBlockCopyThreshold;
  uint32_t crc = 0;
  if (progress.verify()) {
    auto lib = codecs();
    if (!lib) return fail(lib.error());
    c.set_tap([&crc, lib = *lib](const unsigned char* p, size_t n) { crc = lib->crc32_gzip_refl(crc, p, n); });
  }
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
      return failure(n.error());
    }
    if (*n == 0) break;
    if (in_blocks) progress.advance(*n, from);
  }
  if (!in_blocks) progress.advance(size, from);
  if (progress.verify()) {
    // Checked before the copy gets its name: a bad copy never carries it.
    if (auto checked = verify_copy(c, crc, in_blocks, from, to, progress); !checked) {
      c.discard();
      progress.set_phase("");
      return checked;
    }
  }
  if (auto done = c.finish(); !done) return failure(done.error());
  made = true;
  return Ok{};
}

namespace {

// Copies of folders kept open at once on the way down; deeper than that the
// oldest is closed, and opened again as the ".." of the folder below it.
constexpr size_t kMaxOpenTargets = 8;

class TreeCopy {
 public:
  TreeCopy(std::unique_ptr<DirHandle> root, const std::string& root_path, JobProgress& progress)
      : progress_(progress) {
    push(std::move(root), root_path);
  }

  Visit visit(const WalkItem& item) {
    if (auto cancel = progress_.check_cancel()) return stop(std::move(*cancel));
    Target& into = targets_[item.depth - 1];
    std::string to = join_path(into.path, item.name);
    if (!into.dir) return stop(lossy_utf8(into.path) + " was moved while Tessel was copying into it.");
    switch (item.kind) {
      case ChildKind::Folder: {
        auto made = platform::make_child_folder(*into.dir, item.name);
        if (!made) return stop(io_error_message(made.error(), to));
        push(std::move(*made), std::move(to));
        return Visit::Continue;
      }
      case ChildKind::Link: {
        auto target = item.info(FollowLinks::Yes);
        if (!target) return stop(io_error_message(target.error(), item.path));
        if (target->type == NodeType::Folder) return stop(link_to_folder_text(item.path));
        if (target->type != NodeType::File) return stop(special_file_text(item.path));
        break;
      }
      case ChildKind::File: break;
      default: {
        // The walk also calls an entry that vanished special: say which.
        auto own = item.info(FollowLinks::No);
        if (!own) return stop(io_error_message(own.error(), item.path));
        return stop(special_file_text(item.path));
      }
    }
    bool made = false;
    auto copied = copy_file_into(item.dir, item.dir != nullptr ? item.name : item.path, *into.dir, item.name,
                                 item.path, to, progress_, made);
    if (!copied) return stop(std::move(copied).error());
    return Visit::Continue;
  }

  Visit done(const FolderDone& folder) {
    if (folder.error != nullptr) return stop(io_error_message(*folder.error, folder.path));
    Target& top = targets_.back();
    // Keeping the folder's permission bits and times is a courtesy, not
    // part of the copy: a failure to set them is not reported.
    if (folder.dir != nullptr && top.dir) (void)platform::copy_folder_attributes(*folder.dir, *top.dir);
    pop();
    return Visit::Continue;
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  struct Target {
    std::unique_ptr<DirHandle> dir;  // null while closed to keep within the limit
    std::string path;
    uint64_t device = 0;
    uint64_t identity = 0;
  };

  Visit stop(std::string message) {
    error_ = std::move(message);
    return Visit::Stop;
  }

  void push(std::unique_ptr<DirHandle> dir, std::string path) {
    if (open_ >= kMaxOpenTargets) {
      for (auto& t : targets_) {
        if (t.dir) {
          t.dir.reset();
          --open_;
          break;
        }
      }
    }
    Target t{nullptr, std::move(path), dir->device(), dir->identity()};
    t.dir = std::move(dir);
    targets_.push_back(std::move(t));
    ++open_;
  }

  // Leaves the top copy; the one below it, when closed, is opened again as
  // the ".." of the one left and checked to be the folder this copy made.
  void pop() {
    Target left = std::move(targets_.back());
    targets_.pop_back();
    if (left.dir) --open_;
    if (targets_.empty() || targets_.back().dir || !left.dir) return;
    Target& back = targets_.back();
    auto again = DirHandle::open_parent(*left.dir);
    if (!again || (*again)->device() != back.device || (*again)->identity() != back.identity) return;
    back.dir = std::move(*again);
    ++open_;
  }

  JobProgress& progress_;
  std::vector<Target> targets_;  // targets_[d]: the copy of the folder at depth d
  size_t open_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

Status<std::string> copy_folder_into(const std::string& from, const DirHandle& into, const std::string& name,
                                     const std::string& to, JobProgress& progress, bool& made) {
  return copy_folder_into(nullptr, from, from, into, name, to, progress, made);
}

Status<std::string> copy_folder_into(const DirHandle* from_dir, const std::string& from_name, const std::string& from,
                                     const DirHandle& into, const std::string& name, const std::string& to,
                                     JobProgress& progress, bool& made) {
  auto root = platform::make_child_folder(into, name);
  // A folder made but swapped for something else before it was opened is
  // no longer what `to` names: it is not reported as made.
  if (!root) return fail(io_error_message(root.error(), to));
  made = true;
  TreeCopy copy(std::move(*root), to, progress);
  WalkHooks hooks;
  hooks.visit = [&copy](const WalkItem& item) { return copy.visit(item); };
  hooks.done = [&copy](const FolderDone& folder) { return copy.done(folder); };
  if (from_dir != nullptr) {
    walk_tree_at(*from_dir, from_name, from, Recurse::Yes, hooks);
  } else {
    walk_tree(from, Recurse::Yes, hooks);
  }
  if (copy.error()) return fail(*copy.error());
  return Ok{};
}

}  // namespace tessel
