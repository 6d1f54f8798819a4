// The "sync" job: copies the given relative paths from a source root to a
// target root, replacing older copies. It deletes nothing in the target but
// the items it replaces, and those go to the Trash, so the whole sync can be
// undone (its record is a CopyRecord).
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/entries/entry.h"
#include "core/ops/file_jobs.h"
#include "core/ops/job_runner.h"
#include "core/ops/op_paths.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/trash.h"

namespace tessel {

namespace {

using platform::DirHandle;
using platform::FollowLinks;
using platform::NodeType;

// The parts of a relative path; nothing when it does not name something
// below the root. The list comes from the page, so an absolute path or a
// ".." must never let a sync write (or replace) outside the target folder.
std::optional<std::vector<std::string>> rel_parts(std::string_view rel) {
  if (rel.empty() || platform::is_separator(rel.front())) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = start;
    while (end < rel.size() && !platform::is_separator(rel[end])) ++end;
    std::string_view part = rel.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

bool is_folder(const std::string& path) {
  auto info = platform::node_info(path, FollowLinks::Yes);
  return info && info->type == NodeType::Folder;
}

struct SyncItem {
  std::string source;
  std::string target;
  std::string target_parent;
  std::vector<std::string> target_and_ancestors;  // below the root, outermost first
  std::vector<std::string> parent_parts;          // the target's parent below the root
};

SyncItem locate(const std::string& source_root, const std::string& target_root,
                const std::vector<std::string>& parts) {
  SyncItem item{source_root, target_root, target_root, {}, {}};
  item.parent_parts.assign(parts.begin(), parts.end() - 1);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 == parts.size()) item.target_parent = item.target;
    item.source = join_path(item.source, parts[i]);
    item.target = join_path(item.target, parts[i]);
    item.target_and_ancestors.push_back(item.target);
  }
  return item;
}

// Opens the target's parent folder from the target root down, part by part,
// making the missing ones and never following a link below the root: what
// the sync writes lands inside the root, whatever is swapped there meanwhile.
// Null, with `error` set, when that fails.
std::unique_ptr<DirHandle> open_target_parent(const std::string& root, const SyncItem& item, std::string& error) {
  auto failed = [&error](const platform::SysError& e) {
    error = e.text;
    return nullptr;
  };
  if (auto made = platform::make_folders(root); !made) return failed(made.error());
  auto dir = DirHandle::open(root, FollowLinks::Yes);
  if (!dir) return failed(dir.error());
  std::unique_ptr<DirHandle> at = std::move(*dir);
  for (const auto& part : item.parent_parts) {
    auto next = DirHandle::open_child(*at, part);
    if (!next && next.error().kind == platform::ErrorKind::NotFound) {
      next = platform::make_child_folder(*at, part);
      if (!next && next.error().kind == platform::ErrorKind::AlreadyExists) next = DirHandle::open_child(*at, part);
    }
    if (!next) return failed(next.error());
    at = std::move(*next);
  }
  return at;
}

}  // namespace

JobOutcome run_sync_job(const JobSpec& spec, JobProgress& progress) {
  const std::string& source_root = spec.sources.front();
  const std::string& target_root = *spec.dest;

  // A folder sorts before everything inside it, so it is copied whole first
  // and what lies inside it is then skipped.
  std::vector<std::string> rels = spec.rels;
  std::sort(rels.begin(), rels.end());
  std::vector<SyncItem> items;
  items.reserve(rels.size());
  for (const auto& rel : rels) {
    auto parts = rel_parts(rel);
    if (!parts) return fail("Can't sync \"" + lossy_utf8(rel) + "\": only paths inside the folder can be synced.");
    items.push_back(locate(source_root, target_root, *parts));
  }

  CopyRecord record;
  // Every target written so far, by its text (all are built the same way
  // from the target root, so a text match is the part-by-part match).
  std::unordered_set<std::string> written;
  auto stop = [&](std::optional<std::string> error) -> JobOutcome {
    return JobResult{UndoRecord(std::move(record)), std::move(error)};
  };

  for (const SyncItem& item : items) {
    if (auto cancel = progress.check_cancel()) return stop(std::move(*cancel));
    if (std::any_of(item.target_and_ancestors.begin(), item.target_and_ancestors.end(),
                    [&](const std::string& p) { return written.count(p) > 0; })) {
      continue;  // copied with its folder
    }
    std::string unreachable;
    auto into = open_target_parent(target_root, item, unreachable);
    if (!into) return stop(std::move(unreachable));

    // A missing source stops the sync before the target goes to the Trash.
    auto source = platform::node_info(item.source, FollowLinks::Yes);
    if (!source) return stop(io_error_message(source.error(), item.source));
    if (source->type == NodeType::Folder && is_folder(item.target)) continue;  // on both sides

    auto [copied, error] = copy_all({item.source}, item.target_parent, ConflictPolicy::Replace, progress, {}, into.get());
    for (auto& path : copied.created) {
      written.insert(path);
      if (auto stamp = copied.stamps.find(path); stamp != copied.stamps.end()) record.stamps[path] = stamp->second;
      record.created.push_back(std::move(path));
    }
    for (auto& path : copied.replaced) record.replaced.push_back(std::move(path));
    if (error) return stop(std::move(*error));
  }
  return stop(std::nullopt);
}

}  // namespace tessel
