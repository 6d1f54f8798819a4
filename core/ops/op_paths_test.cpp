/*
 * Checks the path helpers on literal strings and on real temporary folders. Symlinks are used to
 * show that a link can't hide a folder loop and that a dangling link still holds its name.
 * free_name is checked against files and folders made in a fresh subfolder for each case.
 */
#include "core/ops/op_paths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/paths/path_text.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(OpPaths, ComponentsAndParents) {
  EXPECT_EQ(last_component("/a/b.txt"), "b.txt");
  EXPECT_EQ(last_component("/a/b/"), "b");
  EXPECT_EQ(last_component("/"), "");
  EXPECT_EQ(last_component("/a/.."), "");
  EXPECT_EQ(parent_folder("/a/b.txt"), "/a");
  EXPECT_EQ(parent_folder("/a/b//"), "/a");
  // The parent of a top-level item is the root itself, not an empty string.
  EXPECT_EQ(parent_folder("/a"), "/");
  EXPECT_EQ(parent_folder("/"), "");
}

TEST(OpPaths, SamePathByShape) {
  EXPECT_TRUE(same_path("/a/b/", "/a/b"));
  // On POSIX a case difference or a backslash makes a different name.
  EXPECT_FALSE(same_path("/data/A", "/data/a"));  // two folders on POSIX
  EXPECT_TRUE(same_path("C:\\Data\\A\\", "c:/data/a"));
  EXPECT_TRUE(same_path("\\\\server\\Share", "\\\\SERVER\\share\\"));
  EXPECT_FALSE(same_path("/data/A\\b", "/data/a\\b"));  // a backslash is part of a POSIX name
}

TEST(OpPaths, InsideItself) {
  TempDir dir;
  testing::make_dir(dir / "A/b");
  testing::make_dir(dir / "AB");
  EXPECT_TRUE(is_inside_itself(dir / "A", dir / "A"));
  EXPECT_TRUE(is_inside_itself(dir / "A", dir / "A/b"));
  // A shared text prefix without a separator after it is not containment.
  EXPECT_FALSE(is_inside_itself(dir / "A", dir / "AB"));
  EXPECT_FALSE(is_inside_itself(dir / "A", dir.path()));
  // A link into the folder hides the loop from the text, not from the real path.
  ASSERT_EQ(symlink((dir / "A").c_str(), (dir / "alias").c_str()), 0);
  // By text, "alias/b" is not below A. Its real path is, since alias points to A.
  EXPECT_TRUE(is_inside_itself(dir / "A", dir / "alias/b"));
  // Windows-shaped paths are compared case-insensitively after normalizing.
  EXPECT_TRUE(is_inside_itself("C:\\A", "c:\\a\\b"));
  EXPECT_FALSE(is_inside_itself("C:\\A", "C:\\AB"));
}

TEST(OpPaths, FreeName) {
  TempDir dir;
  struct Case {
    std::vector<std::string> existing;
    std::string name, want;
  };
  // A folder name is split at its last dot like a file name. A leading dot never starts an
  // extension.
  const Case cases[] = {
      {{}, "report.txt", "report.txt"},
      {{"report.txt"}, "report.txt", "report (2).txt"},
      {{"report.txt", "report (2).txt"}, "report.txt", "report (3).txt"},
      {{".gitignore"}, ".gitignore", ".gitignore (2)"},
      {{"Makefile"}, "Makefile", "Makefile (2)"},
      {{"Photos.2024/"}, "Photos.2024", "Photos (2).2024"},
      {{"a.tar.gz"}, "a.tar.gz", "a.tar (2).gz"},
  };
  // Each case gets its own numbered subfolder so names made for one case can't take names in
  // another.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = dir / std::to_string(n++);
    testing::make_dir(folder);
    for (const auto& e : c.existing) {
      if (e.back() == '/') testing::make_dir(folder + "/" + e);
      else write_file(folder + "/" + e, "");
    }
    EXPECT_EQ(free_name(folder, c.name), folder + "/" + c.want);
  }
  // A dangling link takes its name as much as a file does.
  ASSERT_EQ(symlink("nowhere", (dir / "0/x").c_str()), 0);
  EXPECT_EQ(free_name(dir / "0", "x"), dir / "0/x (2)");
}

}  // namespace
}  // namespace tessel
