#include "core/archive/archive_jobs.h"

#include "core/archive/archive_tool.h"
#include "core/errors/error_text.h"
#include "platform/archive_fs.h"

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

}  // namespace

Result<ArchiveJobOutcome> extract_job(const std::vector<std::string>& sources, const std::optional<std::string>& dest,
                                      const std::vector<std::string>& members, const std::atomic<bool>& cancel,
                                      const ArchiveProgress& progress) {
  if (!dest) return fail(std::string("No destination folder"));
  if (sources.empty()) return fail(std::string("No archive"));
  bool existed = platform::path_exists(*dest);
  report(progress, sources[0]);
  auto done = extract_archive(sources[0], *dest, members, &cancel);
  ArchiveJobOutcome outcome;
  if (!existed && platform::path_exists(*dest)) outcome.created = *dest;
  if (!done) {
    if (!cancel.load()) return fail(done.error());
    outcome.error = "Cancelled";
  }
  return outcome;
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
  std::vector<std::string> args{"-a", "-c", "-f", temp, "-C", *first.parent, "-s", ",^\\./,,S", "--"};
  args.insert(args.end(), names.begin(), names.end());
  report(progress, *dest);
  auto run = run_archive_tool(args, ToolMode::Read, &cancel);
  if (!run) return fail(run.error());
  if (!run->ok) {
    (void)platform::remove_file(temp);
    if (run->cancelled || cancel.load()) return ArchiveJobOutcome{std::nullopt, std::string("Cancelled")};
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
  return ArchiveJobOutcome{*dest, std::nullopt};
}

}  // namespace tessel
