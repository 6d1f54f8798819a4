// The embedded page: every file of the built page, gzip-compressed and
// compiled into the program. Nothing of the page is read from disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::page {

struct Asset {
  std::string_view path;          // request path, "/index.html"
  std::string_view content_type;  // with charset for text
  std::string_view gzip;          // the compressed bytes
  uint64_t size;                  // bytes once inflated
};

// The asset for a request path; "/" is "/index.html". Null when absent.
const Asset* find_asset(std::string_view path);

// The inflated bytes of an asset.
std::string inflate(const Asset& asset);

// Content security policy of the page served by `tessel serve`: everything
// from its own origin (the file route included), inline styles allowed, and
// no other page may frame it (a frame could be made to click for the user).
inline constexpr const char* kServeCsp =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; frame-src 'self'; "
    "font-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'";

// Content security policy of the page in the desktop window, where local
// files come from the asset: scheme and media from the loopback route.
std::string window_csp(std::string_view media_origin);

}  // namespace tessel::page
