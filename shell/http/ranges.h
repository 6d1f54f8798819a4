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

// One range as a Range header asks for it: "bytes=A-B", "bytes=A-" or
// "bytes=-N" (then `first` is empty and `last` holds N).
struct RangeSpec {
  std::optional<uint64_t> first;
  std::optional<uint64_t> last;
};

// The range a header asks for, written exactly as HTTP spells one range (no
// spaces inside, A <= B); nothing for a header that is malformed, of another
// unit, or lists several ranges. Such a header is ignored, as HTTP says.
std::optional<RangeSpec> parse_range(std::string_view header);

// Resolves a Range header against a file of `size` bytes. A header that is
// absent or that parse_range refuses is ignored (the whole file).
RangeAnswer resolve_range(std::optional<std::string_view> header, uint64_t size);

}  // namespace tessel::http
