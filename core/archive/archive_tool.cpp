#include "core/archive/archive_tool.h"

#include <algorithm>

#include "core/entries/entry.h"
#include "core/errors/error_text.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/archive_fs.h"
#include "platform/mounts.h"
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

uint64_t extraction_room(const std::string& folder, uint64_t cap) {
  auto space = platform::space_of(folder);
  if (!space) return cap;
  const uint64_t margin = std::min<uint64_t>(space->total / 20, 1ull << 30);
  const uint64_t room = space->free > margin ? space->free - margin : 0;
  return std::min(room, cap);
}

Result<ToolRun> run_archive_tool(const std::vector<std::string>& args, ToolMode mode, const std::atomic<bool>* cancel,
                                 const OutputBound* bound) {
  platform::ProgramOptions options;
  options.cancel = cancel;
  if (bound) {
    // One file past the bound is stopped by the kernel at once; many
    // smaller ones by watching the free space of the file system.
    options.max_file_size = std::max<uint64_t>(bound->max_bytes, 1);
    auto start = platform::space_of(bound->folder);
    if (start) {
      options.stop_when = [folder = bound->folder, max = bound->max_bytes, before = start->free] {
        auto now = platform::space_of(folder);
        return now && before > now->free && before - now->free > max;
      };
    }
  }
  options.special_files = mode == ToolMode::Extract ? platform::SpecialFiles::Refuse : platform::SpecialFiles::Allow;
  auto ran = platform::run_program(kArchiveTool, args, options);
  if (!ran) return fail(fill(words().archive_tool_start, "why", error_text(ran.error())));
  ToolRun run;
  run.cancelled = ran->cancelled;
  run.stopped = ran->stopped;
  run.ok = !ran->cancelled && !ran->stopped && ran->status == 0;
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
                           const std::vector<std::string>& members, const std::atomic<bool>* cancel, uint64_t cap,
                           const char* too_big) {
  auto made = platform::make_folders(target);
  if (!made) return fail(error_text(made.error()));
  const uint64_t room = extraction_room(target, UINT64_MAX);
  const OutputBound bound{target, std::min(room, cap)};
  // Beyond "-xf ARCHIVE -C TARGET": restore no owners and no special
  // permission bits (we may run as root), replace files by renaming a whole
  // new copy over them, and take member names after "--", as patterns that
  // match only themselves. Refusing ".." and writes through links, and
  // stripping a leading "/", are the tool's defaults.
  std::vector<std::string> args{"-xf", archive, "-C", target, "--no-same-owner", "--no-same-permissions",
                                "--safe-writes", "--"};
  for (const auto& m : members) args.push_back(member_pattern(m));
  auto run = run_archive_tool(args, ToolMode::Extract, cancel, &bound);
  if (!run) return fail(run.error());
  if (run->cancelled) return fail(std::string("Cancelled"));
  if (!run->ok) {
    // Stopped at the bound, or failing because the disk filled up before
    // the bound was seen: either way the archive holds too much.
    if (run->stopped || extraction_room(target, UINT64_MAX) == 0) {
      return fail(std::string(cap < room ? too_big : kTooBigToExtract));
    }
    return fail("Extract failed: " + run->failure);
  }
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

  // The member goes into a new folder of this call's own first, and into
  // the member folder only when it came out whole: a failure (a zip bomb
  // stopped at its bound included) leaves nothing behind.
  const std::string folder = member_folder(archive);
  const std::string staging = platform::unused_name(base, ".part-", archive_key(archive));
  if (auto made = platform::make_folder(staging); !made) return fail(error_text(made.error()));
  struct RemoveAfter {
    std::string path;
    ~RemoveAfter() { (void)platform::remove_tree(path); }
  } remove_after{staging};
  auto extracted = extract_archive(archive, staging, {member}, nullptr, kMemberCap, kMemberTooBig);
  if (!extracted) return fail(extracted.error());

  // Walk down part by part without following links, so that a member that
  // is (or lies below) a link can never lead outside the folder.
  std::string path = staging;
  bool member_is_folder = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    path = join_path(path, parts[i]);
    auto info = platform::node_info(path, platform::FollowLinks::No);
    if (!info) return fail(std::string(kNotPulled));
    member_is_folder = info->type == platform::NodeType::Folder;
    if (member_is_folder) continue;
    if (i + 1 < parts.size() || info->type != platform::NodeType::File) return fail(std::string(kNotPulled));
  }
  // Into place, over an earlier copy. Every folder on the way is a real
  // folder (a link or file left there by an earlier archive is replaced),
  // so the member can't be moved out of the member folder through a link.
  std::string target = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i == 0) {
      auto info = platform::node_info(target, platform::FollowLinks::No);
      if (info && info->type != platform::NodeType::Folder) (void)platform::remove_tree(target);
      if (!info || info->type != platform::NodeType::Folder) {
        if (auto made = platform::make_folder(target); !made) return fail(error_text(made.error()));
      }
    }
    target = join_path(target, parts[i]);
    if (i + 1 == parts.size()) break;
    auto info = platform::node_info(target, platform::FollowLinks::No);
    if (info && info->type == platform::NodeType::Folder) continue;
    if (info) (void)platform::remove_tree(target);
    if (auto made = platform::make_folder(target); !made) return fail(error_text(made.error()));
  }
  // A file replaces a file by the rename itself; a folder on either side
  // makes room first.
  auto old = platform::node_info(target, platform::FollowLinks::No);
  if (old && (old->type == platform::NodeType::Folder || member_is_folder)) (void)platform::remove_tree(target);
  if (auto moved = platform::rename_path(path, target); !moved) return fail(error_text(moved.error()));
  return target;
}

}  // namespace tessel
