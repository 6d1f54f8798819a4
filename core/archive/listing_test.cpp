/*
 * Table-driven tests of parse_listing_line, which turns one row of an archive tool's long listing
 * into a path, kind, size and modified time, and of parse_listing, which parses a whole listing
 * and adds the folders its rows imply.
 */
#include "core/archive/listing.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(ParseListingLine, FieldsNameAndLinks) {
  // One table row; `path`, `is_dir`, `size` and `modified` are checked only when `parsed` is true.
  struct Case {
    const char* line;
    bool parsed;
    const char* path;
    bool is_dir;
    uint64_t size;
    const char* modified;
  };
  // The cases trace the parser's rules. A trailing CRLF is dropped. Trailing slashes mark a folder
  // and are removed ("trailing//" gives "trailing"). Runs of spaces in the date collapse to one,
  // while spaces in the name stay. Text after " -> " or " link to " is cut off. A size that is not
  // a plain number or overflows ("12abc", "1,3", twenty nines) reads as 0 and the row still
  // parses. A row that ends before its name does not parse.
  const Case cases[] = {
      {"-rw-r--r--  0 root   root        5 Jan 15 10:30 a/b/c.txt\r\n", true, "a/b/c.txt", false, 5, "Jan 15 10:30"},
      {"drwxr-xr-x  0 0      0           0 Dec 13  2023 docs/", true, "docs", true, 0, "Dec 13 2023"},
      {"-rw-r--r--  0 0      0          +7 Jan  1  1970 name with  spaces.txt", true, "name with  spaces.txt",
       false, 7, "Jan 1 1970"},
      {"lrwxr-xr-x  0 0      0           0 Jan  1  1970 lnk -> /etc/passwd", true, "lnk", false, 0, "Jan 1 1970"},
      {"hrw-r--r--  0 0      0           0 Jan  1  1970 hl link to ../victim", true, "hl", false, 0, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0       12abc Jan  1  1970 x", true, "x", false, 0, "Jan 1 1970"},
      {"crw-r--r--  0 0      0         1,3 Jan  1  1970 dev", true, "dev", false, 0, "Jan 1 1970"},
      {"-rw-r--r--  0 0 0 99999999999999999999 Jan 1 1970 big", true, "big", false, 0, "Jan 1 1970"},
      // The tool's escapes: "\\\\" a backslash, "\\n" a line break, "\\ooo" a byte.
      {"-rw-r--r--  0 0      0           1 Jan  1  1970 win\\\\dir\\\\file.txt", true, "win\\dir\\file.txt", false,
       1, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0           1 Jan  1  1970 x\\ny\\tz", true, "x\ny\tz", false, 1, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0           1 Jan  1  1970 caf\\303\\251", true, "caf\xC3\xA9", false, 1, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0           1 Jan  1  1970 end\\", true, "end\\", false, 1, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0           1 Jan  1  1970 trailing//", true, "trailing", true, 1, "Jan 1 1970"},
      {"-rw-r--r--  0 0      0           1 Jan  1  1970", false, "", false, 0, ""},
      {"-rw-r--r--  0 0      0           1 Jan  1", false, "", false, 0, ""},
      {"", false, "", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto row = parse_listing_line(c.line);
    // ASSERT ends the test at the first wrong outcome, so a missing row is never dereferenced
    // below.
    ASSERT_EQ(row.has_value(), c.parsed);
    if (!row) continue;
    EXPECT_EQ(row->path, c.path);
    EXPECT_EQ(row->is_dir, c.is_dir);
    EXPECT_EQ(row->size, c.size);
    EXPECT_EQ(row->modified, c.modified);
  }
}

TEST(ParseListing, ImpliedFoldersFollowInByteOrder) {
  auto rows = parse_listing(
      "-rw-r--r--  0 0 0 3 Jan 15 10:30 z/b/c.txt\n"
      "-rw-r--r--  0 0 0 3 Jan 15 10:30 a/x.txt\n"
      "drwxr-xr-x  0 0 0 0 Jan 15 10:30 a/\n"
      "-rw-r--r--  0 0 0 3 Jan 15 10:30 /abs/file\n"
      "-rw-r--r--  0 0 0 3 Jan 15 10:30 a//double\n"
      "garbage\n");
  std::vector<std::string> paths;
  for (const auto& r : rows) paths.push_back(r.path);
  // Rows keep their listing order and "garbage" is dropped. The folders implied by "z/b/c.txt"
  // follow, sorted. "a" is not added again because the listing names it, and the absolute and
  // double-slash paths add no folders.
  EXPECT_EQ(paths, (std::vector<std::string>{"z/b/c.txt", "a/x.txt", "a", "/abs/file", "a//double", "z", "z/b"}));
  EXPECT_TRUE(rows[5].is_dir);
  // An implied folder has no listed time and a size of 0.
  EXPECT_EQ(rows[5].modified, "");
  EXPECT_EQ(rows[5].size, 0u);
  EXPECT_EQ(rows[2].modified, "Jan 15 10:30");  // listed by the tool itself: kept as listed
}

}  // namespace
}  // namespace tessel
