#include "core/archive/archive_tool.h"

#include <algorithm>

#include "core/entries/entry.h"
#include "core/errors/error_text.h"
#include "core/text/utf8.h"
#include "platform/archive_fs.h"
#include "platform/run_program.h"
#include "base/words.h"

namespace tessel {

namespace {

constexpr const char* kNotPulled = "Couldn't pull that file out of the archive.";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string first_line(std::string_view err) {
  if (err.empty()) return {};
  std::string_view line = err.substr(0, err.find('\n'));
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return lossy_utf8(line);
}

Result<ToolRun> run_archive_tool(const std::vector<std::string>& args, ToolMode mode, const std::atomic<bool>* cancel) {
  platform::ProgramOptions options;
  options.cancel = cancel;
  options.special_files = mode == ToolMode::Extract ? platform::SpecialFiles::Refuse : platform::SpecialFiles::Allow;
  auto ran = platform::run_program(kArchiveTool, args, options);
  if (!ran) return fail(fill(words().archive_tool_start, "why", error_text(ran.error())));
  ToolRun run;
  run.cancelled = ran->cancelled;
  run.ok = !ran->cancelled && ran->status == 0;
  if (!run.ok) run.failure = first_line(ran->err);
  run.out = std::move(ran->out);
  return run;
}

std::string member_pattern(std::string_view member) {
  std::string out;
  out.reserve(member.size() + 4);
  for (char c : member) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<std::vector<ArchiveRow>> archive_list(const std::string& path) {
  auto run = run_archive_tool({"-tvf", path}, ToolMode::Read);
  if (!run) return fail(run.error());
  if (!run->ok) {
    std::string why = run->failure.empty() ? "unknown error" : run->failure;
    return fail(fill(words().archive_unreadable, "why", why));
  }
  return parse_listing(run->out);
}

Result<Ok> extract_archive(const std::string& archive, const std::string& target,
                           const std::vector<std::string>& members, const std::atomic<bool>* cancel) {
  auto made = platform::make_folders(target);
  if (!made) return fail(error_text(made.error()));
  // Beyond "-xf ARCHIVE -C TARGET": restore no owners and no special
  // permission bits (we may run as root), replace files by renaming a whole
  // new copy over them, and take member names after "--", as patterns that
  // match only themselves. Refusing ".." and writes through links, and
  // stripping a leading "/", are the tool's defaults.
  std::vector<std::string> args{"-xf", archive, "-C", target, "--no-same-owner", "--no-same-permissions",
                                "--safe-writes", "--"};
  for (const auto& m : members) args.push_back(member_pattern(m));
  auto run = run_archive_tool(args, ToolMode::Extract, cancel);
  if (!run) return fail(run.error());
  if (run->cancelled) return fail(std::string("Cancelled"));
  if (!run->ok) return fail("Extract failed: " + run->failure);
  return Ok{};
}

std::string archive_key(std::string_view archive_path) {
  uint64_t h = 0x14650FB0739D0383ull;
  for (char c : archive_path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = kHex[h & 15];
  return out;
}

std::string member_folder(const std::string& archive_path) {
  return join_path(join_path(platform::temp_folder(), "Tessel"), archive_key(archive_path));
}

Result<std::string> extract_temp(const std::string& archive, const std::string& member) {
  std::string base = join_path(platform::temp_folder(), "Tessel");
  auto temp = platform::make_folders(platform::temp_folder());
  if (!temp) return fail(error_text(temp.error()));
  auto own = platform::make_private_folder(base);
  if (!own) return fail(error_text(own.error()));
  // The member's parts; "." and empty parts name nothing, ".." would lead
  // out of the folder (and the tool refuses it anyway).
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= member.size();) {
    size_t end = std::min(member.find('/', start), member.size());
    std::string_view part = std::string_view(member).substr(start, end - start);
    start = end + 1;
    if (part == "..") return fail(std::string(kNotPulled));
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  if (parts.empty()) return fail(std::string(kNotPulled));

  std::string folder = member_folder(archive);
  auto extracted = extract_archive(archive, folder, {member});
  if (!extracted) return fail(extracted.error());

  // Walk down part by part without following links, so that a member that
  // is (or lies below) a link can never lead outside the folder.
  std::string path = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    path = join_path(path, parts[i]);
    auto info = platform::node_info(path, platform::FollowLinks::No);
    if (!info) return fail(std::string(kNotPulled));
    if (info->type == platform::NodeType::Folder) continue;
    if (i + 1 < parts.size() || info->type != platform::NodeType::File) return fail(std::string(kNotPulled));
  }
  return path;
}

}  // namespace tessel
