/*
 * Tests compare_dirs on real folders built under a temporary directory: the file verdicts with and
 * without content reads, rows found on one side only, byte-ordered rows, names repaired to valid
 * UTF-8, and links reported as themselves. Modified times are set explicitly so that the 2000 ms
 * tolerance is hit at its edge.
 */
#include "core/compare/compare_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr int64_t kBase = 1700000000000;  // a whole second, in milliseconds

// Splits `ms` into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns. AT_SYMLINK_NOFOLLOW
// sets a link's own time. A failing ASSERT returns from this helper only.
void set_mtime(const std::string& path, int64_t ms) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ms / 1000;
  times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string status_of(const std::vector<CompareRow>& rows, const std::string& rel) {
  for (const auto& r : rows) {
    if (r.rel == rel) return r.status;
  }
  // An absent row gives a readable mismatch instead of a crash.
  return "(missing)";
}

TEST(CompareDirs, FileVerdicts) {
  struct Case {
    const char* name;
    std::string left, right;
    int64_t left_ms, right_ms;
    const char* plain;       // byContent false
    const char* by_content;  // byContent true
  };
  // Contents are read only for equal sizes more than 2000 ms apart. Equal bytes then give "same",
  // and unequal bytes fall back to the time verdict. Unequal sizes are judged by time alone, and
  // equal times give "different".
  const Case cases[] = {
      {"1500 ms apart", "abc", "abc", kBase + 1500, kBase, "same", "same"},
      {"2000 ms apart", "abc", "abc", kBase, kBase + 2000, "same", "same"},
      {"2001 ms apart, same bytes", "abc", "abc", kBase + 2001, kBase, "left_newer", "same"},
      {"2001 ms apart, other bytes", "abc", "abd", kBase, kBase + 2001, "right_newer", "right_newer"},
      {"an hour apart, same bytes", "abc", "abc", kBase, kBase + 3600000, "right_newer", "same"},
      {"sizes differ, same time", "abc", "abcd", kBase, kBase, "different", "different"},
      {"sizes differ, left 10 s newer", "abcd", "abc", kBase + 10000, kBase, "left_newer", "left_newer"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir / (std::string("L/") + c.name), c.left);
    write_file(dir / (std::string("R/") + c.name), c.right);
    set_mtime(dir / (std::string("L/") + c.name), c.left_ms);
    set_mtime(dir / (std::string("R/") + c.name), c.right_ms);
  }
  auto plain = compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::No);
  auto deep = compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::Yes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status_of(plain, c.name), c.plain);
    EXPECT_EQ(status_of(deep, c.name), c.by_content);
  }
}

TEST(CompareDirs, OneSidedRowsKindsAndOrder) {
  TempDir dir;
  testing::make_dir(dir / "L");
  testing::make_dir(dir / "R");
  EXPECT_TRUE(compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::No).empty());

  write_file(dir / "L/A.txt", "left");
  write_file(dir / "R/a.txt", "right");
  write_file(dir / "L/clash", "a file");
  testing::make_dir(dir / "R/clash");
  write_file(dir / "R/only/inner/deep.txt", "x");
  testing::make_dir(dir / "L/both");
  testing::make_dir(dir / "R/both");

  auto rows = compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::No);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.rel + "=" + r.status);
  // Byte order puts "A.txt" before "a.txt" as separate paths. A file against a folder is
  // "different". A one-sided folder yields a row for itself and for each path below it.
  EXPECT_EQ(order, (std::vector<std::string>{"A.txt=left_only", "a.txt=right_only", "both=same", "clash=different",
                                             "only=right_only", "only/inner=right_only",
                                             "only/inner/deep.txt=right_only"}));
  const CompareRow& a = rows[0];
  EXPECT_EQ(a.left_size, 4u);
  EXPECT_FALSE(a.right_size.has_value());
  EXPECT_FALSE(a.right_modified.has_value());
  EXPECT_FALSE(rows[3].is_dir);  // the left side's kind wins
  EXPECT_TRUE(rows[4].is_dir);

  auto flat = compare_dirs(dir / "L", dir / "R", Recurse::No, ByContent::No);
  // The five top-level names are A.txt, a.txt, both, clash and only.
  EXPECT_EQ(flat.size(), 5u);  // "only" without its contents

  // A side that can't be read is empty.
  auto gone = compare_dirs(dir / "nope", dir / "R", Recurse::No, ByContent::No);
  // R's four top-level names each come out right_only.
  EXPECT_EQ(gone.size(), 4u);
  for (const auto& r : gone) EXPECT_STREQ(r.status, "right_only");
}

TEST(CompareDirs, RowsInByteOrderAndRepairedNamesOnce) {
  TempDir dir;
  // '/' sorts after ' ', '-' and '.' and before '0', so a folder's contents
  // do not follow its name at once; upper case sorts before lower case.
  for (const char* rel : {"a b", "a/b", "a0"}) write_file(dir / (std::string("L/") + rel), "x");
  for (const char* rel : {"B", "a-b", "a.b", "a/b", "\xC3\xA9"}) write_file(dir / (std::string("R/") + rel), "x");
  // Two names that differ only in bytes that are not UTF-8 become one text.
  write_file(dir / "L/z\xFF", "1");
  write_file(dir / "L/z\xFE", "22");
  write_file(dir / "R/z\xFD", "333");

  auto rows = compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::No);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.rel + "=" + r.status);
  // All three invalid names repair to one text. The left side keeps whichever of its two the walk
  // met first, and the sizes differ, so the pair is "different".
  EXPECT_EQ(order, (std::vector<std::string>{"B=right_only", "a=same", "a b=left_only", "a-b=right_only",
                                             "a.b=right_only", "a/b=same", "a0=left_only", "z\xEF\xBF\xBD=different",
                                             "\xC3\xA9=right_only"}));
  const CompareRow& repaired = rows[7];
  ASSERT_TRUE(repaired.left_size.has_value());
  EXPECT_TRUE(*repaired.left_size == 1 || *repaired.left_size == 2) << *repaired.left_size;
  EXPECT_EQ(repaired.right_size, 3u);
}

TEST(CompareDirs, LinksAreComparedAsThemselves) {
  TempDir dir;
  write_file(dir / "L/target/big", std::string(100, 'x'));
  testing::make_dir(dir / "R");
  ASSERT_EQ(symlink("target", (dir / "L/link").c_str()), 0);
  auto rows = compare_dirs(dir / "L", dir / "R", Recurse::Yes, ByContent::No);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rel, "link");
  EXPECT_FALSE(rows[0].is_dir);
  // The link names a folder but is compared as itself, so it is not a folder and is not entered.
  // Its size is the length of its target text.
  EXPECT_EQ(rows[0].left_size, 6u);  // the link's own length, "target"
}

}  // namespace
}  // namespace tessel
