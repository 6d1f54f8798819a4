#include "core/ops/delete_measure.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ops/job_runner.h"
#include "test_support/ops_fixtures.h"
#include "core/ops/transfer.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// A folder mounted at `where` (made if missing) for the test's lifetime: a
// small tmpfs, or a bind mount of `bind_from`.
struct Mounted {
  std::string where;
  bool ok = false;
  Mounted(const std::string& at, const std::string& bind_from = "") : where(at) {
    testing::make_dir(where);
    if (geteuid() != 0) return;
    ok = bind_from.empty() ? mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1m") == 0
                           : mount(bind_from.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~Mounted() {
    if (ok) umount2(where.c_str(), MNT_DETACH);
  }
};

JobOutcome run_delete(const std::vector<std::string>& sources) {
  JobSpec spec;
  spec.kind = JobKind::Delete;
  spec.sources = sources;
  std::atomic<bool> cancel{false};
  JobMeasure measure = measure_job(spec, cancel);
  JobProgress progress = JobProgress::silent();
  return run_job(spec, measure, progress);
}

// A permanent delete of a folder that holds another mounted drive, a bind
// mount, or that is itself a mount point: the job fails before anything is
// removed, naming the mount point, and the mounted files are untouched.
TEST(DeleteMounts, NothingIsRemovedWhenAMountIsInside) {
  TempDir dir;
  write_file(dir / "elsewhere/theirs.txt", "bound");
  write_file(dir / "victim/a.txt", "a");
  write_file(dir / "victim/sub/b.txt", "b");
  Mounted drive(dir / "victim/sub/drive");
  Mounted bound(dir / "bound-parent/inside", dir / "elsewhere");
  Mounted top(dir / "is-a-drive");
  if (!drive.ok || !bound.ok || !top.ok) GTEST_SKIP() << "cannot mount here";
  write_file(drive.where + "/on-drive.txt", "drive");
  write_file(dir / "bound-parent/mine.txt", "m");
  write_file(top.where + "/top.txt", "t");

  struct Case {
    std::vector<std::string> sources;
    std::string message;
  } cases[] = {
      {{dir / "plain.txt", dir / "victim"},
       "Can't delete " + (dir / "victim") + ": " + drive.where + " is a mounted drive inside it."},
      {{dir / "bound-parent"}, "Can't delete " + (dir / "bound-parent") + ": " + bound.where + " is a mounted drive inside it."},
      {{top.where}, "Can't delete " + top.where + ": it is a mounted drive."},
  };
  write_file(dir / "plain.txt", "p");
  for (const auto& c : cases) {
    auto r = run_delete(c.sources);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
  // Nothing at all was removed, not even the source before the folder.
  EXPECT_EQ(read_all(dir / "plain.txt"), "p");
  EXPECT_EQ(read_all(dir / "victim/a.txt"), "a");
  EXPECT_EQ(read_all(dir / "victim/sub/b.txt"), "b");
  EXPECT_EQ(read_all(drive.where + "/on-drive.txt"), "drive");
  EXPECT_EQ(read_all(dir / "bound-parent/mine.txt"), "m");
  EXPECT_EQ(read_all(dir / "elsewhere/theirs.txt"), "bound");
  EXPECT_EQ(read_all(top.where + "/top.txt"), "t");

  // The removal itself never enters another mount either (a mount that
  // appears after measuring): it stops there, the mounted files intact.
  auto removed = remove_path(dir / "victim");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().code, EBUSY);
  EXPECT_EQ(read_all(drive.where + "/on-drive.txt"), "drive");
  EXPECT_FALSE(remove_path(top.where));
  EXPECT_EQ(read_all(top.where + "/top.txt"), "t");

  // Without the mount the same delete goes through.
  umount2(drive.where.c_str(), MNT_DETACH);
  drive.ok = false;
  ASSERT_TRUE(run_delete({dir / "victim"}));
  EXPECT_FALSE(present(dir / "victim"));
}

TEST(DeleteMounts, WeightsAreTheBytesBelowEachSource) {
  TempDir dir;
  write_file(dir / "one.txt", "12345");
  write_file(dir / "tree/a", "123");
  write_file(dir / "tree/sub/b", "1234567");
  std::atomic<bool> cancel{false};
  DeleteMeasure m = measure_delete({dir / "one.txt", dir / "tree", dir / "missing"}, cancel);
  EXPECT_EQ(m.weights, (std::vector<uint64_t>{5, 10, 0}));
  EXPECT_EQ(m.total, 15u);
  EXPECT_FALSE(m.refusal);
}

}  // namespace
}  // namespace tessel
