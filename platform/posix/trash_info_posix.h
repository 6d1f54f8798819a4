// The .trashinfo text of the freedesktop.org Trash: the former path,
// percent-encoded (base/percent.h), and the local-time deletion date.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

// The whole .trashinfo text for `path_field` (already in its stored form,
// absolute or relative) deleted at `when`.
std::string format_trashinfo(const std::string& path_field, std::time_t when);

struct TrashInfo {
  std::string path;     // unescaped, as stored (absolute or relative)
  int64_t deleted = 0;  // milliseconds since 1970, 0 when unreadable
};
// Reads the [Trash Info] group; nullopt without a Path key.
std::optional<TrashInfo> parse_trashinfo(std::string_view text);

}  // namespace tessel::platform
