/*
 * Table tests for display_name, normal_path and join_path. Each case is traced by its input, so a
 * failing row names itself.
 */
#include "core/paths/path_text.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(DisplayName, LastComponentOrWholePath) {
  struct Case {
    const char* path;
    const char* want;
  };
  // "//" and "/home/.." have no last component, so the whole text is shown unchanged.
  const Case cases[] = {
      {"/home/ann/notes.txt", "notes.txt"},
      {"/home/ann/", "ann"},
      {"/home/ann/.", "ann"},
      {"/", "/"},
      {"//", "//"},
      {"/home/..", "/home/.."},
      {"..", ".."},
      {"a", "a"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(display_name(c.path), c.want);
  }
}

TEST(NormalPath, DropsTrailingSeparatorsAndDotsButNeverResolvesDotDot) {
  struct Case {
    std::string_view in, want;
  };
  // ".." is kept as written, and a byte that is not valid UTF-8 passes through untouched, since
  // normal_path works on bytes.
  const Case cases[] = {
      {"/a/lk", "/a/lk"},       {"/a/lk/", "/a/lk"},   {"/a/lk/.", "/a/lk"},     {"/a/lk//", "/a/lk"},
      {"/a/lk/./", "/a/lk"},    {"/a//./b", "/a/b"},   {"/a/lk/..", "/a/lk/.."}, {"/a/../b/", "/a/../b"},
      {"/", "/"},               {"//", "/"},           {"/.", "/"},              {"rel/./x/", "rel/x"},
      {"./", "."},              {".", "."},            {"", ""},                 {"/a/.hidden/", "/a/.hidden"},
      {"/a/x\xFF/", "/a/x\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normal_path(c.in), c.want);
  }
}

TEST(JoinPath, NoDoubledSeparator) {
  EXPECT_EQ(join_path("/a", "b"), "/a/b");
  EXPECT_EQ(join_path("/a/", "b"), "/a/b");
  EXPECT_EQ(join_path("/", "b"), "/b");
}

}  // namespace
}  // namespace tessel
