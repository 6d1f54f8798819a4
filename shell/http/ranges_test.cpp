/*
 * Runs resolve_range over a table of headers and file sizes, checking the kind of answer and, for
 * partial answers, the first byte and length. The cases cover each header form, ranges cut at the
 * file's end, empty files and zero-length suffixes, and headers that are malformed, list several
 * ranges, use another unit, overflow or hold spaces, all of which fall back to the whole file.
 */
#include "shell/http/ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tessel::http {
namespace {

TEST(ResolveRange, Table) {
  struct Case {
    std::optional<std::string_view> header;
    uint64_t size;
    RangeKind kind;
    uint64_t first, length;
  };
  // 'bytes=90-500' on 100 bytes keeps last at 99, the smaller of 500 and size-1, giving length
  // 99-90+1 = 10; 'bytes=-500' caps the suffix at the size, so it starts at 100-100 = 0.
  const Case cases[] = {
      {std::nullopt, 100, RangeKind::Whole, 0, 0},
      {"bytes=0-", 100, RangeKind::Part, 0, 100},       // media players start so; must be 206
      {"bytes=10-19", 100, RangeKind::Part, 10, 10},
      {"bytes=90-500", 100, RangeKind::Part, 90, 10},   // end past the file is cut
      {"bytes=-30", 100, RangeKind::Part, 70, 30},
      {"bytes=-500", 100, RangeKind::Part, 0, 100},
      {"bytes=99-99", 100, RangeKind::Part, 99, 1},
      {"bytes=100-", 100, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeKind::Unsatisfiable, 0, 0},  // nothing to give
      {"bytes=-0", 100, RangeKind::Unsatisfiable, 0, 0},
      {"bytes=20-10", 100, RangeKind::Whole, 0, 0},     // malformed: ignored
      {"bytes=0-1,5-6", 100, RangeKind::Whole, 0, 0},   // several: the whole file
      {"items=0-1", 100, RangeKind::Whole, 0, 0},
      {"bytes=x-1", 100, RangeKind::Whole, 0, 0},
      {"bytes=18446744073709551616-", 100, RangeKind::Whole, 0, 0},  // overflow
      {" bytes = 5 - 6 ", 100, RangeKind::Whole, 0, 0},
      {"bytes=abc", 100, RangeKind::Whole, 0, 0},
      {"bytes= 0-1", 100, RangeKind::Whole, 0, 0},
      {"bytes=0-1,", 100, RangeKind::Whole, 0, 0},
      {"bytes=0- 1", 100, RangeKind::Whole, 0, 0},
      {"bytes=--1", 100, RangeKind::Whole, 0, 0},
      {"bytes=+1-2", 100, RangeKind::Whole, 0, 0},
      {"bytes=-", 100, RangeKind::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    // All cases share one test, so the header is named in any failure message.
    SCOPED_TRACE(c.header ? std::string(*c.header) : "(none)");
    RangeAnswer a = resolve_range(c.header, c.size);
    EXPECT_EQ(a.kind, c.kind);
    // Whole and Unsatisfiable answers leave the range at its defaults, so their first and length
    // columns are not checked.
    if (c.kind == RangeKind::Part) {
      EXPECT_EQ(a.range.first, c.first);
      EXPECT_EQ(a.range.length, c.length);
    }
  }
}

}  // namespace
}  // namespace tessel::http
