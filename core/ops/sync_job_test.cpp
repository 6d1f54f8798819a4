// The sync job on real folders: what it copies, skips and replaces, how the
// replaced items come back on undo, and how it stops.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/ops/job_runner.h"
#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

class SyncJob : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  std::string src = dir / "left";
  std::string dst = dir / "right";
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::function<void(uint64_t)> on_progress;
  JobProgress progress{[this](uint64_t done, uint64_t total, const std::string&) {
                         EXPECT_EQ(total, 0u);
                         if (on_progress) on_progress(done);
                       },
                       0, cancel};

  SyncJob() {
    testing::make_dir(src);
    testing::make_dir(dst);
  }

  // Runs a sync of `rels`; answers its record and the error that stopped it.
  std::pair<CopyRecord, std::optional<std::string>> sync(std::vector<std::string> rels) {
    JobSpec spec{JobKind::Sync, {src}, dst, std::nullopt, {}, std::move(rels), ""};
    auto outcome = run_sync_job(spec, progress);
    EXPECT_TRUE(outcome) << outcome.error();
    if (!outcome || !outcome->record) return {};
    return {std::get<CopyRecord>(*outcome->record), outcome->error};
  }
};

TEST_F(SyncJob, CopiesWhatIsMissingAndSkipsWhatIsThere) {
  write_file(src + "/a/b.txt", "bb");
  write_file(src + "/a/c.txt", "ccc");
  write_file(src + "/deep/x/y.txt", "yyyy");
  write_file(src + "/both/new.txt", "n");
  testing::make_dir(dst + "/both");

  // Unsorted on purpose: the folder a still goes before what is inside it.
  auto [record, error] = sync({"a/b.txt", "deep/x/y.txt", "both", "a", "a/c.txt"});
  EXPECT_EQ(error, std::nullopt);
  // a is copied whole; a/b.txt and a/c.txt came with it. deep/x is made for
  // y.txt, which alone is the sync's copy; both is a folder on both sides.
  EXPECT_EQ(record.created, (std::vector<std::string>{dst + "/a", dst + "/deep/x/y.txt"}));
  EXPECT_TRUE(record.replaced.empty());
  EXPECT_EQ(read_all(dst + "/a/b.txt"), "bb");
  EXPECT_EQ(read_all(dst + "/a/c.txt"), "ccc");
  EXPECT_EQ(read_all(dst + "/deep/x/y.txt"), "yyyy");
  EXPECT_FALSE(present(dst + "/both/new.txt"));
  // Progress is in bytes copied, against a total of 0.
  EXPECT_EQ(progress.done(), 9u);
  EXPECT_EQ(progress.total(), 0u);
}

TEST_F(SyncJob, ReplacedItemsGoToTheTrashAndUndoBringsThemBack) {
  write_file(src + "/x.txt", "newer");
  write_file(dst + "/x.txt", "older");
  // A file on the left where the right has a folder of that name.
  write_file(src + "/n", "file");
  write_file(dst + "/n/inside.txt", "kept");

  auto [record, error] = sync({"x.txt", "n"});
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(record.created, (std::vector<std::string>{dst + "/n", dst + "/x.txt"}));
  EXPECT_EQ(record.replaced, (std::vector<std::string>{dst + "/n", dst + "/x.txt"}));
  EXPECT_EQ(read_all(dst + "/x.txt"), "newer");
  EXPECT_EQ(read_all(dst + "/n"), "file");
  EXPECT_EQ(read_all(home.trash() + "/files/x.txt"), "older");

  auto undone = undo_record(record);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(*undone, "Removed 2 copies");
  EXPECT_EQ(read_all(dst + "/x.txt"), "older");
  EXPECT_EQ(read_all(dst + "/n/inside.txt"), "kept");
  EXPECT_EQ(read_all(src + "/x.txt"), "newer");
}

// A source that is gone stops the sync before its target goes to the
// Trash; what was synced before stays and can be undone.
TEST_F(SyncJob, AMissingSourceStopsTheSyncAndLeavesItsTargetAlone) {
  write_file(src + "/a.txt", "a");
  write_file(dst + "/gone.txt", "still here");
  auto [record, error] = sync({"gone.txt", "a.txt"});
  EXPECT_EQ(error, src + "/gone.txt isn't there anymore.");
  EXPECT_EQ(record.created, std::vector<std::string>{dst + "/a.txt"});
  EXPECT_TRUE(record.replaced.empty());
  EXPECT_EQ(read_all(dst + "/gone.txt"), "still here");
}

TEST_F(SyncJob, CancelStopsBetweenBlocksAndKeepsWhatIsDone) {
  write_file(src + "/a.txt", "a");
  int fd = open((src + "/big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 32 << 20), 0);
  close(fd);
  write_file(src + "/z.txt", "z");
  // The report of a.txt waits out the 120 ms between reports, so the first
  // block of big.bin is reported at once: the cancel comes in mid-file.
  on_progress = [this](uint64_t done) {
    if (done == 1) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (done > 1) cancel->store(true);
  };
  auto [record, error] = sync({"z.txt", "big.bin", "a.txt"});
  EXPECT_EQ(error, "Cancelled");
  EXPECT_EQ(record.created, std::vector<std::string>{dst + "/a.txt"});
  EXPECT_FALSE(present(dst + "/big.bin"));
  EXPECT_FALSE(present(dst + "/z.txt"));
}

TEST_F(SyncJob, OnlyPathsInsideTheFolders) {
  write_file(dir / "outside.txt", "mine");
  write_file(src + "/ok.txt", "ok");
  for (const char* rel : {"../outside.txt", "a/../../outside.txt", "/etc/hostname", "", ".", "./"}) {
    SCOPED_TRACE(rel);
    JobSpec spec{JobKind::Sync, {src}, dst, std::nullopt, {}, {"ok.txt", rel}, ""};
    auto outcome = run_sync_job(spec, progress);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "Can't sync \"" + std::string(rel) + "\": only paths inside the folder can be synced.");
  }
  EXPECT_FALSE(present(dst + "/ok.txt"));
  EXPECT_EQ(read_all(dir / "outside.txt"), "mine");
}

TEST_F(SyncJob, NoRelsDoesNothing) {
  auto [record, error] = sync({});
  EXPECT_EQ(error, std::nullopt);
  EXPECT_FALSE(worth_keeping(record));
}

}  // namespace
}  // namespace tessel
