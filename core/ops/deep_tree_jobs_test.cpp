// The file jobs on a tree deeper than the longest path the system accepts:
// copy, a move to another file system, a merge, a permanent delete and a trash must
// each reach every depth, as search and measuring do, holding only a few
// folders open however deep the tree is.
#include <fcntl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <variant>

#include "core/measure/measure_tree.h"
#include "core/ops/delete_measure.h"
#include "core/ops/file_jobs.h"
#include "platform/trash.h"
#include "test_support/deep_tree.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::TempDir;

constexpr int kLevels = 80;
constexpr size_t kNameLength = 60;

// While it lives, the process may open only `free` more handles: a job that
// kept a handle per level of the tree would run out.
class FewHandles {
 public:
  explicit FewHandles(int free) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // New handles take the lowest free numbers.
    int slots = 0, fd = 0;
    for (; slots < free; ++fd) slots += fcntl(fd, F_GETFD) == -1 ? 1 : 0;
    struct rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(fd);
    setrlimit(RLIMIT_NOFILE, &low);
  }
  ~FewHandles() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  struct rlimit saved_;
};

constexpr int kFreeHandles = 40;

class DeepTreeJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_dir(dir / "deep");
    tree = testing::make_deep_tree(dir / "deep", kLevels, kNameLength);
    ASSERT_GT(tree.deepest_path, 4096u);
  }
  void TearDown() override { testing::remove_deep_tree(dir / "deep"); }

  // The tree found at `root` has every file, folder and byte the source had
  // (`copies` times each file and byte: a merge keeps both).
  void expect_whole(const std::string& root, uint64_t copies = 1) {
    std::atomic<bool> cancel{false};
    TreeTotals got = measure_tree({root}, cancel);
    EXPECT_EQ(got.files, copies * tree.files) << root;
    EXPECT_EQ(got.dirs, tree.dirs) << root;
    EXPECT_EQ(got.bytes, copies * tree.bytes) << root;
  }

  // The longest of `paths`; every one of them is a kept-both name.
  static size_t longest_kept_both(const std::vector<std::string>& paths) {
    size_t longest = 0;
    for (const auto& p : paths) {
      EXPECT_NE(p.find(" (2)", p.rfind('/')), std::string::npos) << p;
      longest = std::max(longest, p.size());
    }
    return longest;
  }

  testing::PrivateHome home;
  TempDir dir;
  testing::DeepTree tree;
  JobProgress progress = JobProgress::silent();
};

TEST_F(DeepTreeJobs, CopyReachesEveryDepth) {
  testing::make_dir(dir / "out");
  auto [record, error] = [&] {
    FewHandles few(kFreeHandles);
    return copy_all({dir / "deep"}, dir / "out", ConflictPolicy::KeepBoth, progress);
  }();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(record.created, std::vector<std::string>{dir / "out/deep"});
  expect_whole(dir / "out/deep");
  EXPECT_EQ(progress.done(), tree.bytes);
  expect_whole(dir / "deep");
  testing::remove_deep_tree(dir / "out/deep");
}

TEST_F(DeepTreeJobs, MoveToAnotherFileSystemReachesEveryDepth) {
  auto vol = testing::ExtraVolume::tmpfs("64m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  auto result = [&] {
    FewHandles few(kFreeHandles);
    return move_job({dir / "deep"}, vol.path(), ConflictPolicy::KeepBoth, progress);
  }();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_FALSE(present(dir / "deep"));
  expect_whole(vol.path() + "/deep");
}

// The same tree merged into a copy of itself: every folder merges at every
// depth and every file keeps both, in the folders of both trees' names.
TEST_F(DeepTreeJobs, MergeCopyReachesEveryDepth) {
  testing::make_dir(dir / "out/deep");
  testing::make_deep_tree(dir / "out/deep", kLevels, kNameLength);
  auto [record, error] = [&] {
    FewHandles few(kFreeHandles);
    return copy_all({dir / "deep"}, dir / "out", ConflictPolicy::Merge, progress);
  }();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(record.created.size(), tree.files);
  EXPECT_EQ(record.stamps.size(), tree.files);
  EXPECT_GT(longest_kept_both(record.created), 4096u);
  expect_whole(dir / "out/deep", 2);
  EXPECT_EQ(progress.done(), tree.bytes);
  expect_whole(dir / "deep");
  testing::remove_deep_tree(dir / "out/deep");
}

TEST_F(DeepTreeJobs, MergeMoveReachesEveryDepthAndRemovesTheEmptiedFolders) {
  testing::make_dir(dir / "out/deep");
  testing::make_deep_tree(dir / "out/deep", kLevels, kNameLength);
  auto result = [&] {
    FewHandles few(kFreeHandles);
    return move_job({dir / "deep"}, dir / "out", ConflictPolicy::Merge, progress);
  }();
  ASSERT_FALSE(result.error) << *result.error;
  ASSERT_TRUE(result.record);
  const auto& record = std::get<MoveRecord>(*result.record);
  EXPECT_EQ(record.moves.size(), tree.files);
  std::vector<std::string> targets;
  for (const auto& [from, to] : record.moves) targets.push_back(to);
  EXPECT_GT(longest_kept_both(targets), 4096u);
  // Every folder of the source, deepest first, the source itself last.
  EXPECT_EQ(record.emptied.size(), tree.dirs + 1);
  if (!record.emptied.empty()) EXPECT_EQ(record.emptied.back(), dir / "deep");
  EXPECT_FALSE(present(dir / "deep"));
  expect_whole(dir / "out/deep", 2);
  testing::remove_deep_tree(dir / "out/deep");
}

// Across file systems each file is copied, flushed and removed relative to
// the handles of its level.
TEST_F(DeepTreeJobs, MergeMoveToAnotherFileSystemReachesEveryDepth) {
  auto vol = testing::ExtraVolume::tmpfs("64m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  testing::make_dir(vol.path() + "/deep");
  testing::make_deep_tree(vol.path() + "/deep", kLevels, kNameLength);
  auto result = [&] {
    FewHandles few(kFreeHandles);
    return move_job({dir / "deep"}, vol.path(), ConflictPolicy::Merge, progress);
  }();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_FALSE(present(dir / "deep"));
  expect_whole(vol.path() + "/deep", 2);
}

TEST_F(DeepTreeJobs, PermanentDeleteMeasuresAndRemovesEveryDepth) {
  std::atomic<bool> cancel{false};
  FewHandles few(kFreeHandles);
  DeleteMeasure measured = measure_delete({dir / "deep"}, cancel);
  ASSERT_FALSE(measured.refusal) << *measured.refusal;
  EXPECT_EQ(measured.weights, std::vector<uint64_t>{tree.bytes});
  auto deleted = delete_job({dir / "deep"}, measured.weights, progress);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(present(dir / "deep"));
}

TEST_F(DeepTreeJobs, TrashTakesTheWholeTree) {
  auto result = [&] {
    FewHandles few(kFreeHandles);
    return trash_job({dir / "deep"});
  }();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_FALSE(present(dir / "deep"));
  // Only what came from this test's folder: other volumes' trash folders
  // may hold anything.
  ASSERT_EQ(testing::trashed_from({dir.path()}).size(), 1u);
  expect_whole(home.trash() + "/files/deep");
  testing::remove_deep_tree(home.trash() + "/files/deep");
}

}  // namespace
}  // namespace tessel
