// The file jobs on a tree deeper than the longest path the system accepts:
// copy, a move to another file system, a permanent delete and a trash must
// each reach every depth, as search and measuring do, holding only a few
// folders open however deep the tree is.
#include <fcntl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>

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

  // The tree found at `root` has every file, folder and byte the source had.
  void expect_whole(const std::string& root) {
    std::atomic<bool> cancel{false};
    TreeTotals got = measure_tree({root}, cancel);
    EXPECT_EQ(got.files, tree.files) << root;
    EXPECT_EQ(got.dirs, tree.dirs) << root;
    EXPECT_EQ(got.bytes, tree.bytes) << root;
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
