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
  std::string failure;     // the first line of standard error, trimmed ("" when none)
  std::string out;         // standard output
};

enum class ToolMode { Read, Extract };

// Runs the tool with `args`. In Extract mode the tool may not create device
// nodes, FIFOs or sockets. Fails only when the tool can't be started:
// the platform words' archive_tool_start with the system's text.
Result<ToolRun> run_archive_tool(const std::vector<std::string>& args, ToolMode mode,
                                 const std::atomic<bool>* cancel = nullptr);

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
// Failure: the system's text when the target can't be made; "Extract
// failed: " and the tool's text; "Cancelled" when stopped by `cancel`.
Result<Ok> extract_archive(const std::string& archive, const std::string& target,
                           const std::vector<std::string>& members, const std::atomic<bool>* cancel = nullptr);

// The 16 lower-case hexadecimal digits of the FNV-1a hash (with the offset
// basis 0x14650FB0739D0383) of the archive path's bytes.
std::string archive_key(std::string_view archive_path);

// The temporary member folder of an archive: the temporary folder, "Tessel",
// then the archive's key.
std::string member_folder(const std::string& archive_path);

// Extracts one member into the archive's member folder (reused, never
// cleaned up) and answers its full path. The answer is always inside that
// folder and is a regular file or a folder reached without following links;
// anything else fails with "Couldn't pull that file out of the archive.".
Result<std::string> extract_temp(const std::string& archive, const std::string& member);

}  // namespace tessel
