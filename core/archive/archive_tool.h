// All archive work goes through the system's archive tool (bsdtar here),
// run as a child process: listing an archive, extracting it (whole or some
// members) and pulling one member out into a temporary folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/listing.h"
#include "base/result.h"

namespace tessel {

// The program run for every archive operation.
inline constexpr const char* kArchiveTool = "bsdtar";

// The tool's outcome as the operations see it.
struct ToolRun {
  bool ok = false;         // exit status 0
  bool cancelled = false;  // killed because the cancel flag was set
  bool stopped = false;    // killed because its output passed its bound
  std::string failure;     // the first line of standard error, trimmed ("" when none)
  std::string out;         // standard output
};

enum class ToolMode { Read, Extract };

// A bound on what an extraction writes: the tool is stopped once the file
// system of `folder` has lost more than `max_bytes` of free space since it
// started, and no single file it writes may pass `max_bytes`.
struct OutputBound {
  std::string folder;
  uint64_t max_bytes = 0;
};

// Runs the tool with `args`. In Extract mode the tool may not create device
// nodes, FIFOs or sockets. Fails only when the tool can't be started:
// the platform words' archive_tool_start with the system's text.
Result<ToolRun> run_archive_tool(const std::vector<std::string>& args, ToolMode mode,
                                 const std::atomic<bool>* cancel = nullptr, const OutputBound* bound = nullptr);

// What an extraction may write into `folder`: its file system's free space
// less a margin (a twentieth of its size, at most 1 GiB), and never more
// than `cap`.
uint64_t extraction_room(const std::string& folder, uint64_t cap);

// The message of an extraction stopped by its bound.
inline constexpr const char* kTooBigToExtract =
    "Extract failed: the archive unpacks to more than the free space of the drive allows.";
// What extract_temp pulls out at most, whatever the free space (a member
// is pulled out to be opened or previewed; an archive claiming more is
// taken for a bomb).
inline constexpr uint64_t kMemberCap = 16ull << 30;
inline constexpr const char* kMemberTooBig = "Extract failed: the member unpacks to more than 16 GiB.";

// The first line of `err` as UTF-8 (invalid bytes replaced), trimmed.
std::string first_line(std::string_view err);

// A member path as a tool pattern that matches only itself: "*", "?", "["
// and "\" escaped with "\".
std::string member_pattern(std::string_view member);

// The rows of the archive at `path`. Failure: the platform words'
// archive_unreadable with the tool's text (or "unknown error"), or the start
// failure.
Result<std::vector<ArchiveRow>> archive_list(const std::string& path);

// Extracts `members` (all when empty) of `archive` into `target`, creating
// it and its parents. The tool refuses members with ".." and strips leading
// "/", will not write through links, and restores neither owners nor
// special permission bits nor special files. Existing files are replaced.
// What it writes is bounded by extraction_room(target, cap); past it the
// tool is stopped (what it wrote stays: the callers extract into a folder
// of their own and remove it). Failure: the system's text when the target
// can't be made; "Extract failed: " and the tool's text; kTooBigToExtract
// (or `too_big` when the cap was the bound); "Cancelled" when stopped by
// `cancel`.
Result<Ok> extract_archive(const std::string& archive, const std::string& target,
                           const std::vector<std::string>& members, const std::atomic<bool>* cancel = nullptr,
                           uint64_t cap = UINT64_MAX, const char* too_big = kTooBigToExtract);

// The 16 lower-case hexadecimal digits of the FNV-1a hash (with the offset
// basis 0x14650FB0739D0383) of the archive path's bytes.
std::string archive_key(std::string_view archive_path);

// The temporary member folder of an archive: the temporary folder, "Tessel",
// then the archive's key.
std::string member_folder(const std::string& archive_path);

// Extracts one member into the archive's member folder (reused, never
// cleaned up) and answers its full path. The member is extracted into a
// new folder beside it first and moved into place (over an earlier copy)
// only when whole: a failure, a zip bomb stopped by its bound
// (kMemberCap or the free space) included, removes what was written. The answer is always inside that
// folder and is a regular file or a folder reached without following links;
// anything else fails with "Couldn't pull that file out of the archive.".
Result<std::string> extract_temp(const std::string& archive, const std::string& member);

}  // namespace tessel
