#include "core/measure/measure_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/deep_tree.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

TreeTotals measure(const std::vector<std::string>& paths) {
  std::atomic<bool> never{false};
  return measure_tree(paths, never);
}

void expect_totals(const TreeTotals& t, uint64_t bytes, uint64_t files, uint64_t dirs) {
  EXPECT_EQ(t.bytes, bytes);
  EXPECT_EQ(t.files, files);
  EXPECT_EQ(t.dirs, dirs);
}

TEST(MeasureTree, CountsFilesFoldersAndLinksWithoutFollowingThem) {
  TempDir dir;
  testing::make_dir(dir / "empty");
  write_file(dir / "tree/ten.bin", "0123456789");
  testing::make_dir(dir / "tree/sub");
  write_file(dir / "target/big.bin", std::string(1000, 'x'));

  { SCOPED_TRACE("empty folder"); expect_totals(measure({dir / "empty"}), 0, 0, 0); }
  { SCOPED_TRACE("file and subfolder"); expect_totals(measure({dir / "tree"}), 10, 1, 1); }
  { SCOPED_TRACE("missing path"); expect_totals(measure({dir / "nope"}), 0, 0, 0); }
  { SCOPED_TRACE("a file"); expect_totals(measure({dir / "tree/ten.bin"}), 10, 1, 0); }
  { SCOPED_TRACE("several paths"); expect_totals(measure({dir / "tree", dir / "target", dir / "nope"}), 1010, 2, 1); }

  // A link inside the tree is one file of its own length; a given link to a
  // folder is entered.
  const std::string target = dir / "target";
  ASSERT_EQ(symlink(target.c_str(), (dir / "tree/link").c_str()), 0);
  { SCOPED_TRACE("link inside"); expect_totals(measure({dir / "tree"}), 10 + target.size(), 2, 1); }
  { SCOPED_TRACE("given link"); expect_totals(measure({dir / "tree/link"}), 1000, 1, 0); }
}

TEST(MeasureTree, StopsWhenCancelled) {
  TempDir dir;
  write_file(dir / "a/1", "1");
  std::atomic<bool> cancelled{true};
  expect_totals(measure_tree({dir / "a"}, cancelled), 0, 0, 0);
}

// Paths below some depth are longer than the system takes (ENAMETOOLONG):
// only a walk relative to open folders reaches them.
TEST(MeasureTree, CountsATreeDeeperThanTheLongestPath) {
  TempDir dir;
  testing::make_dir(dir / "deep");
  auto tree = testing::make_deep_tree(dir / "deep", 40, 200);
  ASSERT_GT(tree.deepest_path, 8000u);
  expect_totals(measure({dir / "deep"}), tree.bytes, tree.files, tree.dirs);
  testing::remove_deep_tree(dir / "deep");
}

TEST(MeasureTree, NeverEntersPseudoFileSystems) {
  if (access("/proc/self", F_OK) != 0) GTEST_SKIP();
  TreeTotals t = measure({"/proc"});
  EXPECT_EQ(t.files, 0u);
}

}  // namespace
}  // namespace tessel
