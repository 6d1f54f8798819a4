// Reading the archive tool's verbose listing ("-tvf") into archive rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// One member of an archive, in the order of its JSON record.
struct ArchiveRow {
  std::string path;      // "/"-separated, no trailing "/"
  bool is_dir = false;
  uint64_t size = 0;     // 0 when the tool shows no readable size
  std::string modified;  // month, day and time-or-year as printed; empty for added folders
};

// One listing line: permissions, links, owner, group, size, month, day,
// time-or-year, then the name (a link's " -> target" or a hard link's
// " link to target" cut off). Nothing for a line with fewer than eight
// fields or without a name.
std::optional<ArchiveRow> parse_listing_line(std::string_view line);

// Every row of a whole listing in the tool's order, followed by a row for
// each folder that is only implied by the paths below it (sorted by bytes,
// each once, none that is already a row, none ending in "/"). Invalid
// UTF-8 becomes U+FFFD.
std::vector<ArchiveRow> parse_listing(std::string_view output);

}  // namespace tessel
