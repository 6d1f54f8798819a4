#include "core/measure/measure_tree.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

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

// Many folders at several levels, so that both measuring threads take
// shares of the tree: the sums are those of the tree whatever the split.
TEST(MeasureTree, SumsAWideTreeMeasuredByTwoThreads) {
  TempDir dir;
  uint64_t bytes = 0, files = 0, dirs = 0;
  for (int a = 0; a < 30; ++a) {
    const std::string top = dir / ("wide/a" + std::to_string(a));
    ++dirs;
    for (int b = 0; b < 8; ++b) {
      const std::string sub = top + "/b" + std::to_string(b);
      testing::make_dir(sub);
      ++dirs;
      for (int c = 0; c < 5; ++c) {
        write_file(sub + "/f" + std::to_string(c), std::string(a + b + c, 'x'));
        bytes += a + b + c;
        ++files;
      }
    }
  }
  for (int i = 0; i < 3; ++i) expect_totals(measure({dir / "wide"}), bytes, files, dirs);
}

// A measure holds a bounded number of folders open: with room for only 24
// more handles, a tree of 60 levels is still counted whole.
TEST(MeasureTree, KeepsFewFoldersOpen) {
  TempDir dir;
  testing::make_dir(dir / "deep");
  auto tree = testing::make_deep_tree(dir / "deep", 60, 20);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  // New handles take the lowest free numbers: the limit leaves 24 of them.
  int free_slots = 0, fd = 0;
  for (; free_slots < 24; ++fd) free_slots += fcntl(fd, F_GETFD) == -1 ? 1 : 0;
  low.rlim_cur = static_cast<rlim_t>(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  TreeTotals t = measure({dir / "deep"});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  expect_totals(t, tree.bytes, tree.files, tree.dirs);
  testing::remove_deep_tree(dir / "deep");
}

// A cancel while both threads are at work ends the measure (no thread is
// left waiting for the other) with no more than the whole.
TEST(MeasureTree, CancelDuringTheMeasureEndsIt) {
  TempDir dir;
  for (int a = 0; a < 40; ++a) {
    for (int c = 0; c < 20; ++c) write_file(dir / ("t/" + std::to_string(a) + "/" + std::to_string(c)), "12");
  }
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> cancel{false};
    std::thread stopper([&] { cancel = true; });
    TreeTotals t = measure_tree({dir / "t"}, cancel);
    stopper.join();
    EXPECT_LE(t.files, 800u);
    EXPECT_EQ(t.bytes, t.files * 2);
  }
}

TEST(MeasureTree, NeverEntersPseudoFileSystems) {
  if (access("/proc/self", F_OK) != 0) GTEST_SKIP();
  TreeTotals t = measure({"/proc"});
  EXPECT_EQ(t.files, 0u);
}

}  // namespace
}  // namespace tessel
