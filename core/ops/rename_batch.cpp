#include "core/ops/rename_batch.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/entries/entry.h"
#include "core/names/validate_name.h"
#include "core/ops/op_paths.h"
#include "core/ops/rename_journal.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/file_ops.h"

namespace tessel {

namespace {

struct Planned {
  std::string from;
  std::string to;
  std::string temp;
  std::string name;
};

std::optional<std::string> check_name(const std::string& name, NameCheck check) {
  if (check == NameCheck::Portable) return validate_name(name);
  bool bare = !name.empty() && name != "." && name != "..";
  for (char c : name) bare = bare && !platform::is_separator(c);
  if (bare) return std::nullopt;
  return validate_name(name);  // refuses each of the cases above in its own words
}

// Two paths that are the same path (same_path) always share this key: the
// last component, lower-cased. Collisions are then looked for among the
// few paths with the same key, not among every pair of a large batch.
std::string bucket_key(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  size_t cut = path.find_last_of("/\\");
  return to_lower(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

using PathIndex = std::unordered_map<std::string, std::vector<size_t>>;

std::string already_exists(const std::string& name) { return lossy_utf8(name) + " already exists."; }

// The plan's collision check: two targets that are one path, or a target
// taken by something that is neither the item itself nor an item of the
// batch (which leaves its place in the first pass). A link counts as taking
// its name even when it points nowhere: the rename could not replace it.
std::optional<std::string> find_collision(const std::vector<Planned>& plan) {
  PathIndex targets, sources;
  for (size_t i = 0; i < plan.size(); ++i) {
    targets[bucket_key(plan[i].to)].push_back(i);
    sources[bucket_key(plan[i].from)].push_back(i);
  }
  auto any_in = [](const PathIndex& index, const std::string& key, auto&& pred) {
    auto it = index.find(key);
    if (it == index.end()) return false;
    for (size_t j : it->second) {
      if (pred(j)) return true;
    }
    return false;
  };
  for (size_t i = 0; i < plan.size(); ++i) {
    const Planned& p = plan[i];
    const std::string key = bucket_key(p.to);
    if (any_in(targets, key, [&](size_t j) { return j != i && same_path(plan[j].to, p.to); })) {
      return already_exists(p.name);
    }
    if (same_path(p.to, p.from) || !name_taken(p.to)) continue;
    if (!any_in(sources, key, [&](size_t j) { return same_path(plan[j].from, p.to); })) {
      return already_exists(p.name);
    }
  }
  return std::nullopt;
}

void put_back(const Planned& p) { put_back_from_temp(p.temp, p.from); }

}  // namespace

std::pair<RenameRecord, std::optional<std::string>> rename_batch(const RenamePairs& pairs, NameCheck check) {
  RenameRecord record;
  for (const auto& [path, name] : pairs) {
    if (auto refused = check_name(name, check)) return {record, lossy_utf8(name) + ": " + *refused};
  }

  std::vector<Planned> plan;
  const std::string prefix = temp_prefix(platform::process_id());
  for (const auto& [path, name] : pairs) {
    std::string parent = parent_folder(path);
    std::string current = last_component(path);
    if (parent.empty() || current.empty()) return {record, "Can't rename " + lossy_utf8(path)};
    std::string to = join_path(parent, name);
    if (same_path(to, path) && current == name) continue;  // nothing to do
    std::string temp = join_path(parent, prefix + std::to_string(plan.size()));
    plan.push_back(Planned{path, std::move(to), std::move(temp), name});
  }
  // A batch killed earlier in one of these folders is put right first, so
  // its items are under their real names when this one looks at them.
  if (plan.empty()) return {record, std::nullopt};
  std::unordered_set<std::string> seen;
  std::vector<std::string> folders;
  for (const auto& p : plan) {
    std::string parent = parent_folder(p.from);
    if (seen.insert(parent).second) folders.push_back(std::move(parent));
  }
  recover_renames(folders);
  if (auto collision = find_collision(plan)) return {record, std::move(collision)};

  // The plan goes to disk before the first rename, so that a crash part-way
  // can be put right by the next process.
  std::vector<RenameStep> steps;
  steps.reserve(plan.size());
  for (const auto& p : plan) steps.push_back(RenameStep{p.from, p.temp, p.to});
  RenameJournal journal(steps);

  // First pass: every item to its temporary name, so that no new name is
  // still held by an item of the batch when the second pass gets to it.
  for (size_t i = 0; i < plan.size(); ++i) {
    auto moved = platform::rename_no_replace(plan[i].from, plan[i].temp);
    if (!moved) {
      for (size_t k = i; k-- > 0;) put_back(plan[k]);
      return {record, io_error_message(moved.error(), plan[i].from)};
    }
  }
  journal.first_pass_done();
  // Second pass: every item to its new name.
  for (size_t i = 0; i < plan.size(); ++i) {
    auto moved = platform::rename_no_replace(plan[i].temp, plan[i].to);
    if (!moved) {
      for (size_t k = i; k < plan.size(); ++k) put_back(plan[k]);
      return {record, io_error_message(moved.error(), plan[i].to)};
    }
    record.pairs.emplace_back(plan[i].from, plan[i].to);
  }
  return {record, std::nullopt};
}

std::string rename_label(const RenamePairs& pairs) {
  if (pairs.size() == 1) return "Rename to " + lossy_utf8(pairs[0].second);
  return "Rename " + std::to_string(pairs.size()) + " items";
}

Result<std::optional<UndoRef>> rename_many(UndoJournal& journal, const RenamePairs& pairs) {
  if (pairs.empty()) return std::optional<UndoRef>();
  auto [record, error] = rename_batch(pairs);
  auto ref = journal.push(rename_label(pairs), std::move(record));
  if (error) return fail(std::move(*error));
  return ref;
}

}  // namespace tessel
