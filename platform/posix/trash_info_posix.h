// The .trashinfo text of the freedesktop.org Trash: URL escaping of the
// former path and the local-time deletion date.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

// Escapes every byte but ASCII letters, digits, "/", "-", "_", "." and "~".
std::string url_escape_path(std::string_view path);
// Undoes %XX escapes (other text is taken as it is).
std::string url_unescape(std::string_view text);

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
