// The content test of a search: does a file's byte stream contain a text,
// with ASCII letters folded to lower case and every other byte exact?
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel {

inline constexpr size_t kContentPiece = 256 * 1024;
inline constexpr uint64_t kContentLimit = 64ull * 1024 * 1024;

// The text to look for, prepared once per search. A candidate scan over 16
// or 32 bytes at a time (vector compares of two needle bytes) is followed
// by a check of the whole text, so a piece costs about one pass of loads.
class ContentNeedle {
 public:
  explicit ContentNeedle(std::string_view text);

  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }
  // True when `data` holds the text anywhere.
  bool found_in(const unsigned char* data, size_t n) const { return find_in(data, n) != kNotFound; }
  // Where the text first starts in `data`, or kNotFound.
  size_t find_in(const unsigned char* data, size_t n) const;

  static constexpr size_t kNotFound = static_cast<size_t>(-1);

 private:
  bool matches_at(const unsigned char* p) const;

  std::vector<unsigned char> text_;  // ASCII letters lowered
  std::vector<unsigned char> fold_;  // 0x20 where text_ has a letter, else 0
  size_t second_ = 0;                // the second byte the scan compares
};

// Reads `file` in pieces of up to 256 KiB, each searched together with the
// last (text length − 1) bytes before it, until a match (true), the end or
// a read error (false), or more than 64 MiB read (false). `buffer` is
// reused between files. `stopped`, when given, is asked before each piece:
// true ends the reading (false). On a match, `line` (when given) gets the
// line it is on, as far as the piece holds it (see matching_line).
bool file_contains(platform::ReadFile& file, const ContentNeedle& needle, std::vector<unsigned char>& buffer,
                   const std::function<bool()>& stopped = {}, std::string* line = nullptr);

inline constexpr size_t kLineBefore = 40;  // bytes of a line kept before its match
inline constexpr size_t kLineLength = 160;  // bytes of a line kept at most

// The line around a match of `size` bytes at `at` in `data`: from the line's
// start (or kLineBefore bytes before the match, "…" marking the cut) to its
// end (or kLineLength bytes in all, "…" again), white space at both ends
// trimmed and tabs as spaces; bytes that are not UTF-8 become U+FFFD.
std::string matching_line(const unsigned char* data, size_t n, size_t at, size_t size);

}  // namespace tessel
