#include "core/ops/merge.h"

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/errors/error_text.h"
#include "core/ops/file_jobs.h"
#include "core/ops/merge_levels.h"
#include "core/ops/op_paths.h"
#include "core/ops/transfer.h"
#include "core/text/utf8.h"
#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/fs.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeType;

namespace {

bool real_folder(const std::string& path) {
  auto info = platform::node_info(path, FollowLinks::No);
  return info && info->type == NodeType::Folder;
}

// The names in a folder, read whole before anything in it changes.
Result<std::vector<std::string>> names_in(const std::string& folder) {
  auto reader = platform::DirHandle::open(folder, FollowLinks::No);
  if (!reader) return fail(io_error_message(reader.error(), folder));
  std::vector<std::string> names;
  while (auto item = (*reader)->next()) names.push_back(std::move(item->name));
  if (auto failed = (*reader)->listing_error()) return fail(io_error_message(*failed, folder));
  return names;
}

// The folder `target` that `source` would merge into, when the answer for it
// is Merge and both are folders; a merge that would go into the source
// itself, or into a folder that holds it, fails.
Result<std::optional<std::string>> merge_target(const std::string& source, const std::string& dest,
                                                ConflictPolicy policy, const ConflictChoices& choices) {
  std::string name = last_component(source);
  if (name.empty() || already_there(source, dest)) return std::optional<std::string>();
  std::string target = join_path(dest, name);
  if (!name_taken(target) || answer_for(choices, target, policy) != ConflictPolicy::Merge) {
    return std::optional<std::string>();
  }
  if (!mergeable(source, target)) return std::optional<std::string>();
  if (is_inside_itself(source, dest)) return fail("Can't put " + lossy_utf8(name) + " inside itself.");
  if (is_inside_itself(target, source)) {
    return fail("Couldn't merge " + lossy_utf8(name) + ": it holds the item being copied or moved");
  }
  return std::optional<std::string>(target);
}

// The policy resolve_target is given: the answer for the target, with Merge
// (for what can't merge) keeping both.
ConflictPolicy plain_answer(const std::string& source, const std::string& dest, ConflictPolicy policy,
                            const ConflictChoices& choices) {
  std::string name = last_component(source);
  ConflictPolicy answer = name.empty() ? policy : answer_for(choices, join_path(dest, name), policy);
  return answer == ConflictPolicy::Merge ? ConflictPolicy::KeepBoth : answer;
}

// A side is a folder when it can merge (a real folder, not a link to one);
// its size and time are those of what it names.
MergeConflict conflict_of(const std::string& rel, const std::string& source, const std::string& target) {
  MergeConflict c;
  c.rel = rel;  // the system's bytes: the page sends the path back as it came
  c.is_dir = real_folder(source);
  c.dest_is_dir = real_folder(target);
  if (auto mine = platform::node_info(source, FollowLinks::Yes)) {
    c.size = mine->type == NodeType::Folder ? 0 : mine->size;
    c.modified = millis_of(mine->modified);
  }
  if (auto there = platform::node_info(target, FollowLinks::Yes)) {
    c.dest_size = there->type == NodeType::Folder ? 0 : there->size;
    c.dest_modified = millis_of(there->modified);
  }
  return c;
}

void nested_conflicts(const std::string& from, const std::string& into, const std::string& prefix,
                      std::vector<MergeConflict>& out) {
  auto names = names_in(from);
  if (!names) return;
  for (const auto& name : *names) {
    std::string source = join_path(from, name);
    std::string target = join_path(into, name);
    if (!name_taken(target)) continue;
    if (mergeable(source, target)) {
      nested_conflicts(source, target, prefix + name + "/", out);
    } else {
      out.push_back(conflict_of(prefix + name, source, target));
    }
  }
}

}  // namespace

bool mergeable(const std::string& source, const std::string& target) {
  return real_folder(source) && real_folder(target);
}

ConflictPolicy answer_for(const ConflictChoices& choices, const std::string& target, ConflictPolicy fallback) {
  auto it = choices.find(target);
  return it == choices.end() ? fallback : it->second;
}

std::optional<std::string> copy_into(const std::string& source, const std::string& dest, ConflictPolicy policy,
                                     const ConflictChoices& choices, CopyRecord& record, JobProgress& progress) {
  auto into = merge_target(source, dest, policy, choices);
  if (!into) return std::move(into).error();
  if (*into) return merge_copy(source, **into, choices, record, progress);
  auto target = resolve_target(source, dest, plain_answer(source, dest, policy, choices), record.replaced);
  if (!target) return std::move(target).error();
  if (!*target) return std::nullopt;
  bool made = false;
  auto copied = copy_item(source, **target, progress, &made);
  // Only what this copy made is listed, with how it looked when done:
  // undo deletes it for good unless the user changed it since.
  if (made) {
    record.created.push_back(**target);
    if (auto stamp = stamp_of(**target)) record.stamps[**target] = *stamp;
  }
  if (!copied) return std::move(copied).error();
  return std::nullopt;
}

std::optional<std::string> move_into(const std::string& source, const std::string& dest, ConflictPolicy policy,
                                     const ConflictChoices& choices, MoveRecord& record, JobProgress& progress) {
  if (already_there(source, dest)) return std::nullopt;
  auto into = merge_target(source, dest, policy, choices);
  if (!into) return std::move(into).error();
  if (*into) return merge_move(source, **into, choices, record, progress);
  auto target = resolve_target(source, dest, plain_answer(source, dest, policy, choices), record.replaced);
  if (!target) return std::move(target).error();
  if (!*target) return std::nullopt;
  if (auto moved = move_item(source, **target, progress); !moved) return std::move(moved).error();
  record.moves.emplace_back(source, **target);
  return std::nullopt;
}

std::optional<std::string> merge_copy(const std::string& from, const std::string& into, const ConflictChoices& choices,
                                      CopyRecord& record, JobProgress& progress) {
  return merge_levels(from, into, choices, &record, nullptr, progress);
}

std::optional<std::string> merge_move(const std::string& from, const std::string& into, const ConflictChoices& choices,
                                      MoveRecord& record, JobProgress& progress) {
  return merge_levels(from, into, choices, nullptr, &record, progress);
}

std::vector<MergeConflict> merge_conflicts(const std::vector<std::string>& sources, const std::string& dest) {
  std::vector<MergeConflict> out;
  for (const auto& source : sources) {
    std::string name = last_component(source);
    if (name.empty()) continue;
    std::string target = join_path(dest, name);
    if (!exists_following(target)) continue;
    out.push_back(conflict_of(name, source, target));
    if (!already_there(source, dest) && mergeable(source, target) && !is_inside_itself(source, dest) &&
        !is_inside_itself(target, source)) {
      nested_conflicts(source, target, name + "/", out);
    }
  }
  return out;
}

}  // namespace tessel
