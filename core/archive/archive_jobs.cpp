#include "core/archive/archive_jobs.h"

#include <cerrno>

#include "core/archive/archive_tool.h"
#include "core/archive/extract_journal.h"
#include "core/entries/entry.h"
#include "core/errors/error_text.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "core/walk/tree_walk.h"
#include "platform/dir_handle.h"
#include "platform/archive_fs.h"
#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel {

namespace {

// A path split the way the system's path type splits it: "." parts and
// repeated or trailing "/" are not components; the last component is the
// name unless it is ".."; the parent is everything before it.
struct PathParts {
  std::optional<std::string> parent;
  std::optional<std::string> name;
};

PathParts split_path(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  PathParts out;
  if (parts.empty()) return out;  // a root, or nothing
  if (parts.back() != "..") out.name = parts.back();
  parts.pop_back();
  std::string parent = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) parent += "/";
    parent += parts[i];
  }
  if (!parent.empty()) out.parent = parent;
  return out;
}

void report(const ArchiveProgress& progress, const std::string& path) {
  if (progress) progress(0, path);
}

// The format to write, by the archive's extension in any letter case: 7-Zip
// for ".7z", a ZIP file for everything else.
std::string archive_format_for(const std::string& archive) {
  std::string name = to_lower(archive);
  return name.size() >= 3 && name.ends_with(".7z") ? "7zip" : "zip";
}

}  // namespace

namespace {

// An item placed in the target: the folder it went into and its name
// there, so that a failure can take it out again by the same handle.
struct Placed {
  std::shared_ptr<const platform::DirHandle> folder;
  std::string name;
};

// Moves the extracted items of `from` into the existing folder `into`: a
// visitor of the walk of `from` holding, for each depth, the open folder of
// the target the items of that depth go into.
class Placing {
 public:
  Placing(std::shared_ptr<platform::DirHandle> into, const std::string& into_path, const RetireChild& retire,
          ArchiveJobOutcome& outcome, std::vector<Placed>& placed)
      : retire_(retire), outcome_(outcome), placed_(placed) {
    targets_.push_back(Target{std::move(into), into_path});
  }

  Visit visit(const WalkItem& item) {
    const Target& into = targets_[item.depth - 1];
    const std::string target = join_path(into.path, item.name);
    if (!into.dir || item.dir == nullptr) {
      return stop("Extract failed: " + lossy_utf8(target) + ": " + error_text(platform::error_from_code(ENAMETOOLONG)));
    }
    if (auto there = into.dir->child_info(item.name, platform::FollowLinks::No)) {
      if (item.is_folder() && there->type == platform::NodeType::Folder) {
        // Merged: its items go into the folder already there.
        auto child = platform::DirHandle::open_child(*into.dir, item.name);
        if (!child) return stop("Extract failed: " + lossy_utf8(target) + ": " + error_text(child.error()));
        targets_.push_back(Target{std::move(*child), target});
        return Visit::Continue;
      }
      if (!retire_) return stop("Extract failed: " + lossy_utf8(target) + " already exists.");
      if (auto retired = retire_(*into.dir, item.name, target); !retired) return stop(retired.error());
      outcome_.replaced.push_back(target);
    }
    if (auto moved = platform::rename_child(*item.dir, item.name, *into.dir, item.name); !moved) {
      return stop("Extract failed: " + lossy_utf8(target) + ": " + error_text(moved.error()));
    }
    outcome_.added.push_back(target);
    placed_.push_back(Placed{into.dir, item.name});
    return Visit::SkipBelow;
  }

  Visit done(const FolderDone& folder) {
    if (folder.error != nullptr) return stop(error_text(*folder.error));
    if (folder.depth > 0) targets_.pop_back();
    return Visit::Continue;
  }

  std::optional<std::string> error;

 private:
  struct Target {
    std::shared_ptr<platform::DirHandle> dir;
    std::string path;
  };

  Visit stop(std::string message) {
    error = std::move(message);
    return Visit::Stop;
  }

  const RetireChild& retire_;
  ArchiveJobOutcome& outcome_;
  std::vector<Placed>& placed_;
  std::vector<Target> targets_;
};

std::optional<std::string> place_into(const std::string& from, const std::string& into, const RetireChild& retire,
                                      ArchiveJobOutcome& outcome, std::vector<Placed>& placed) {
  auto dir = platform::DirHandle::open(into, platform::FollowLinks::Yes);
  if (!dir) return "Extract failed: " + lossy_utf8(into) + ": " + error_text(dir.error());
  Placing placing(std::shared_ptr<platform::DirHandle>(std::move(*dir)), into, retire, outcome, placed);
  WalkHooks hooks;
  hooks.visit = [&placing](const WalkItem& item) { return placing.visit(item); };
  hooks.done = [&placing](const FolderDone& folder) { return placing.done(folder); };
  walk_tree(from, Recurse::Yes, hooks);
  return placing.error;
}

}  // namespace

std::optional<std::string> place_extracted(const std::string& from, const std::string& into, const RetireChild& retire,
                                           std::vector<std::string>& added, std::vector<std::string>& replaced) {
  ArchiveJobOutcome outcome;
  std::vector<Placed> placed;
  auto failed = place_into(from, into, retire, outcome, placed);
  added = std::move(outcome.added);
  replaced = std::move(outcome.replaced);
  return failed;
}

Result<ArchiveJobOutcome> extract_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                      const std::vector<std::string>& members, const std::atomic<bool>& cancel,
                                      const ArchiveProgress& progress, const RetireChild& retire,
                                      const BringBack& bring_back) {
  if (!dest) return fail(std::string("No destination folder"));
  if (sources.empty()) return fail(std::string("No archive"));
  auto own = platform::node_info(*dest, platform::FollowLinks::Yes);
  const bool existed = static_cast<bool>(own);
  if (existed && own->type != platform::NodeType::Folder) return fail(error_text(platform::error_from_code(EEXIST)));
  auto parts = split_path(*dest);
  if (!existed && (!parts.name || !parts.parent)) return fail(error_text(platform::error_from_code(ENOENT)));

  // The hidden folder the tool writes into: on the target's file system, so
  // that putting the result in place is renaming.
  std::string staging;
  if (existed) {
    // What a killed extraction left in this folder is put right first.
    recover_extracts({normal_path(*dest)});
    staging = platform::unused_name(*dest, ".tessel-extract-", "");
  } else {
    if (auto made = platform::make_folders(*parts.parent); !made) return fail(error_text(made.error()));
    staging = platform::unused_name(*parts.parent, ".tessel-extract-", *parts.name);
  }
  // Recorded before the folder is made, so that no hidden folder is ever
  // left without a record of it.
  ExtractJournal journal(normal_path(staging), normal_path(*dest), existed);
  if (auto made = platform::make_folder(staging); !made) return fail(error_text(made.error()));
  platform::mark_hidden(staging);
  struct RemoveAfter {
    std::string path;
    ~RemoveAfter() {
      if (!path.empty()) (void)platform::remove_tree(path);
    }
  } remove_after{staging};

  report(progress, sources[0]);
  auto done = extract_archive(sources[0], staging, members, &cancel);
  ArchiveJobOutcome outcome;
  if (!done) {
    if (!cancel.load()) return fail(done.error());
    outcome.error = "Cancelled";
    return outcome;
  }
  if (!existed) {
    if (auto moved = platform::rename_no_replace(staging, *dest); !moved) {
      return fail("Extract failed: " + lossy_utf8(*dest) + ": " + error_text(moved.error()));
    }
    remove_after.path.clear();
    outcome.created = *dest;
    return outcome;
  }
  journal.placing();
  std::vector<Placed> placed;
  auto failed = place_into(staging, *dest, retire, outcome, placed);
  if (!failed) return outcome;
  // Put everything back as it was: what was placed goes (it came from the
  // archive; taken out by the handle it went in by), what was retired comes
  // back. Should that fail too, what was done is answered with the
  // failure, so that it can be undone.
  bool restored = true;
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    restored = static_cast<bool>(platform::remove_child(*it->folder, it->name)) && restored;
  }
  if (!outcome.replaced.empty()) restored = bring_back && static_cast<bool>(bring_back(outcome.replaced)) && restored;
  if (!restored) {
    outcome.error = std::move(failed);
    return outcome;
  }
  return fail(std::move(*failed));
}

Result<ArchiveJobOutcome> compress_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                       const std::atomic<bool>& cancel, const ArchiveProgress& progress,
                                       const RetireExisting& retire_existing) {
  if (!dest) return fail(std::string("No destination folder"));
  if (sources.empty()) return fail(std::string("Nothing to compress"));
  auto first = split_path(sources[0]);
  if (!first.parent) return fail(std::string("Nothing to compress"));
  std::vector<std::string> names;
  for (const auto& source : sources) {
    auto parts = split_path(source);
    if (!parts.name) return fail(std::string("Bad name"));
    // A leading "-" or "@" would be read as an option or as an archive to
    // copy from: such names go in as "./NAME", and "-s" takes the "./" off
    // the stored names again.
    const std::string& n = *parts.name;
    names.push_back(n[0] == '-' || n[0] == '@' ? "./" + n : n);
  }

  auto zip = split_path(*dest);
  std::string folder = zip.parent ? *zip.parent : ".";
  std::string temp = platform::unused_name(folder, ".tessel-", zip.name ? *zip.name : "archive.zip");
  // The format is asked for by name: the tool's own choice by extension
  // reads the extension's letter case and would write a tar into Backup.ZIP.
  std::vector<std::string> args{"--format", archive_format_for(*dest), "-c", "-f", temp, "-C", *first.parent,
                                "-s", ",^\\./,,S", "--"};
  args.insert(args.end(), names.begin(), names.end());
  report(progress, *dest);
  auto run = run_archive_tool(args, ToolMode::Read, &cancel);
  if (!run) return fail(run.error());
  if (!run->ok) {
    (void)platform::remove_file(temp);
    if (run->cancelled || cancel.load()) {
      ArchiveJobOutcome cancelled;
      cancelled.error = "Cancelled";
      return cancelled;
    }
    return fail("Compress failed: " + run->failure);
  }
  if (retire_existing && platform::path_exists(*dest)) {
    auto retired = retire_existing(*dest);
    if (!retired) {
      (void)platform::remove_file(temp);
      return fail(retired.error());
    }
  }
  auto renamed = platform::rename_path(temp, *dest);
  if (!renamed) {
    (void)platform::remove_file(temp);
    return fail("Compress failed: " + error_text(renamed.error()));
  }
  ArchiveJobOutcome made;
  made.created = *dest;
  return made;
}

}  // namespace tessel
