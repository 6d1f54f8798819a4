#include "core/ops/merge_levels.h"

#include <memory>
#include <vector>

#include "core/entries/entry.h"
#include "core/ops/merge.h"
#include "core/ops/op_paths.h"
#include "core/ops/transfer.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/trash.h"

namespace tessel {

using platform::DirHandle;
using platform::FollowLinks;
using platform::NodeType;

namespace {

// Levels whose two folders are kept open at once on the way down; deeper
// than that the oldest are closed, and opened again as the ".." of the
// folders below them on the way back up.
constexpr size_t kMaxOpenLevels = 4;

struct Side {
  std::unique_ptr<DirHandle> dir;  // null while closed to keep within the limit
  std::string path;
  uint64_t device = 0;
  uint64_t identity = 0;

  void hold(std::unique_ptr<DirHandle> d) {
    device = d->device();
    identity = d->identity();
    dir = std::move(d);
  }

  // Opens this folder again as the ".." of `below`; false when what is
  // there now is another folder (this one was moved meanwhile).
  bool reopen_from(const DirHandle& below) {
    auto again = DirHandle::open_parent(below);
    if (!again || (*again)->device() != device || (*again)->identity() != identity) return false;
    dir = std::move(*again);
    return true;
  }
};

// One merged level: the source folder, the target folder it merges into,
// and the source's names, read whole before anything in it changes.
struct Level {
  Side from;
  Side into;
  std::vector<std::string> names;
};

Result<std::vector<std::string>> names_in(DirHandle& dir, const std::string& path) {
  std::vector<std::string> names;
  while (auto item = dir.next()) names.push_back(std::move(item->name));
  if (auto failed = dir.listing_error()) return fail(io_error_message(*failed, path));
  return names;
}

bool is_folder(const platform::SysResult<platform::NodeInfo>& info) {
  return info && info->type == NodeType::Folder;
}

class Merger {
 public:
  Merger(const ConflictChoices& choices, CopyRecord* copy, MoveRecord* move, JobProgress& progress)
      : choices_(choices), copy_(copy), move_(move), progress_(progress) {}

  std::optional<std::string> run(const std::string& from, const std::string& into) {
    auto source = DirHandle::open(from, FollowLinks::No);
    if (!source) return io_error_message(source.error(), from);
    auto target = DirHandle::open(into, FollowLinks::No);
    if (!target) return io_error_message(target.error(), into);
    auto names = names_in(**source, from);
    if (!names) return std::move(names).error();
    push(std::move(*source), from, std::move(*target), into, std::move(*names));
    auto failed = merge_top();
    levels_.pop_back();
    if (failed) return failed;
    // A folder left empty goes, as a moved folder would; one still holding
    // what was skipped stays.
    if (move_ != nullptr && platform::remove_empty_folder(from)) move_->emptied.push_back(from);
    return std::nullopt;
  }

 private:
  std::optional<std::string> merge_top() {
    const size_t depth = levels_.size() - 1;
    for (size_t i = 0; i < levels_[depth].names.size(); ++i) {
      if (auto cancel = progress_.check_cancel()) return cancel;
      // A copy: the level's names move on to the levels below.
      const std::string name = levels_[depth].names[i];
      if (auto failed = merge_item(name)) return failed;
    }
    return std::nullopt;
  }

  // One name of the top level: merged again, or put beside, over or
  // instead of what has its name.
  std::optional<std::string> merge_item(const std::string& name) {
    Level& level = levels_.back();
    const DirHandle& from = *level.from.dir;
    const DirHandle& into = *level.into.dir;
    const std::string source = join_path(level.from.path, name);
    const std::string target = join_path(level.into.path, name);
    auto own = from.child_info(name, FollowLinks::No);
    if (!own) return io_error_message(own.error(), source);
    auto there = into.child_info(name, FollowLinks::No);
    ConflictPolicy answer = answer_for(choices_, target, ConflictPolicy::Merge);
    if (there && answer == ConflictPolicy::Merge && is_folder(own) && is_folder(there)) return enter(name);
    // Both trees were checked apart where the merge began, and links are
    // never followed below it: nothing here holds the other side.
    std::string put = name;
    if (there) {
      switch (answer) {
        case ConflictPolicy::Merge:
        case ConflictPolicy::KeepBoth:
          put = free_name_where(name, [&into](const std::string& n) {
            return bool(into.child_info(n, FollowLinks::No));
          });
          break;
        case ConflictPolicy::Skip: return std::nullopt;
        case ConflictPolicy::Replace: {
          auto trashed = platform::move_to_trash(into, name);
          if (!trashed) return "Couldn't replace " + lossy_utf8(name) + ": " + trashed.error();
          (copy_ != nullptr ? copy_->replaced : move_->replaced).push_back(target);
          break;
        }
      }
    }
    const std::string to = join_path(level.into.path, put);
    if (move_ != nullptr) {
      if (auto moved = move_child(from, name, source, into, put, to, progress_); !moved) {
        return std::move(moved).error();
      }
      move_->moves.emplace_back(source, to);
      return std::nullopt;
    }
    bool made = false;
    auto copied = copy_child_into(from, name, source, into, put, to, progress_, &made);
    // Only what this copy made is listed, with how it looked when done:
    // undo deletes it for good unless the user changed it since.
    if (made) {
      copy_->created.push_back(to);
      if (auto stamp = stamp_of_child(into, put)) copy_->stamps[to] = *stamp;
    }
    if (!copied) return std::move(copied).error();
    return std::nullopt;
  }

  // Merges the folder `name` of the top level into the target's folder of
  // that name, both opened from the level's handles (a link put there
  // meanwhile fails the open).
  std::optional<std::string> enter(const std::string& name) {
    Level& level = levels_.back();
    std::string source = join_path(level.from.path, name);
    std::string target = join_path(level.into.path, name);
    auto from = DirHandle::open_child(*level.from.dir, name);
    if (!from) return io_error_message(from.error(), source);
    auto into = DirHandle::open_child(*level.into.dir, name);
    if (!into) return io_error_message(into.error(), target);
    auto names = names_in(**from, source);
    if (!names) return std::move(names).error();
    push(std::move(*from), source, std::move(*into), target, std::move(*names));
    auto failed = merge_top();
    if (auto lost = pop()) return failed ? failed : lost;
    if (failed) return failed;
    if (move_ != nullptr && platform::remove_empty_child(*levels_.back().from.dir, name)) {
      move_->emptied.push_back(source);
    }
    return std::nullopt;
  }

  void push(std::unique_ptr<DirHandle> from, std::string from_path, std::unique_ptr<DirHandle> into,
            std::string into_path, std::vector<std::string> names) {
    if (open_ >= kMaxOpenLevels) {
      for (auto& l : levels_) {
        if (l.from.dir) {
          l.from.dir.reset();
          l.into.dir.reset();
          --open_;
          break;
        }
      }
    }
    Level l;
    l.from.path = std::move(from_path);
    l.from.hold(std::move(from));
    l.into.path = std::move(into_path);
    l.into.hold(std::move(into));
    l.names = std::move(names);
    levels_.push_back(std::move(l));
    ++open_;
  }

  // Leaves the top level; when the one below it was closed, opens it again
  // from the folders being left. Answers why the merge can't go on there.
  std::optional<std::string> pop() {
    Level left = std::move(levels_.back());
    levels_.pop_back();
    --open_;
    Level& back = levels_.back();
    if (back.from.dir) return std::nullopt;
    if (!back.from.reopen_from(*left.from.dir)) {
      return lossy_utf8(back.from.path) + " was moved while Tessel was merging it.";
    }
    if (!back.into.reopen_from(*left.into.dir)) {
      back.from.dir.reset();
      return lossy_utf8(back.into.path) + " was moved while Tessel was merging into it.";
    }
    ++open_;
    return std::nullopt;
  }

  const ConflictChoices& choices_;
  CopyRecord* copy_;
  MoveRecord* move_;
  JobProgress& progress_;
  std::vector<Level> levels_;
  size_t open_ = 0;  // levels whose folders are open
};

}  // namespace

std::optional<std::string> merge_levels(const std::string& from, const std::string& into,
                                        const ConflictChoices& choices, CopyRecord* copy, MoveRecord* move,
                                        JobProgress& progress) {
  return Merger(choices, copy, move, progress).run(from, into);
}

}  // namespace tessel
