// Cache validators of a local file: the engine may keep a picture it has
// read and ask again with If-None-Match / If-Modified-Since; the answer is
// 304 only while the file's size, time and identity are unchanged, so a
// changed file is never shown stale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::http {

struct FileStamp {
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint64_t inode = 0;
};

// The Cache-Control of a local file: kept, but checked before each use.
inline constexpr const char* kFileCacheControl = "no-cache";

// A strong entity tag from size, modification time (nanoseconds) and inode.
std::string etag_of(const FileStamp& stamp);

// The modification time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string last_modified_of(const FileStamp& stamp);

// Whether a conditional request may be answered 304 Not Modified. When
// If-None-Match is present it alone decides (RFC 9110 13.2.2).
bool not_modified(const FileStamp& stamp, std::optional<std::string_view> if_none_match,
                  std::optional<std::string_view> if_modified_since);

}  // namespace tessel::http
