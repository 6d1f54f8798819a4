// Byte ranges of the file route: one range of a Range header, resolved
// against the file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel::http {

struct ByteRange {
  uint64_t first = 0;
  uint64_t length = 0;
};

enum class RangeKind {
  Whole,          // no usable Range header: answer 200 with the whole file
  Part,           // answer 206 with `range`
  Unsatisfiable,  // answer 416
};

struct RangeAnswer {
  RangeKind kind = RangeKind::Whole;
  ByteRange range;
};

// Resolves a Range header ("bytes=A-B", "bytes=A-", "bytes=-N") against a
// file of `size` bytes. A header that is absent, malformed, of another unit,
// or lists several ranges is ignored (the whole file), as HTTP allows.
RangeAnswer resolve_range(std::optional<std::string_view> header, uint64_t size);

}  // namespace tessel::http
