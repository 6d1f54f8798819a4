/*
 * Tests the copy, move, trash and delete jobs against real files in a temporary folder. A private
 * home gives a Trash the tests can read back. The copy helper runs copy_all with a silent
 * progress, checks the error it ends with, and returns the record. Tests then undo that record and
 * read the files again, showing both the forward effect and the restore.
 */
#include "core/ops/file_jobs.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

class FileJobs : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  // Shared by every call within one test, so progress.done() adds up across the jobs a test runs.
  JobProgress progress = JobProgress::silent();

  // Without want_error the helper expects the copy to succeed.
  CopyRecord copy(const std::vector<std::string>& sources, const std::string& dest, ConflictPolicy policy,
                  std::optional<std::string> want_error = std::nullopt) {
    auto [record, error] = copy_all(sources, dest, policy, progress);
    EXPECT_EQ(error, want_error);
    return record;
  }
};

// A copy into the source's own folder gets a numbered name under every policy, even when dest has
// a trailing slash. Each call takes the next free number, because the earlier copies stay.
TEST_F(FileJobs, CopyNextToItselfAlwaysMakesANewCopy) {
  write_file(dir / "report.txt", "r");
  write_file(dir / ".gitignore", "g");
  EXPECT_EQ(copy({dir / "report.txt"}, dir.path(), ConflictPolicy::KeepBoth).created,
            std::vector<std::string>{dir / "report (2).txt"});
  EXPECT_EQ(copy({dir / "report.txt"}, dir.path() + "/", ConflictPolicy::Replace).created,
            std::vector<std::string>{dir / "report (3).txt"});
  EXPECT_EQ(copy({dir / "report.txt"}, dir.path(), ConflictPolicy::Skip).created,
            std::vector<std::string>{dir / "report (4).txt"});
  // A name that starts with a dot gets its number at the end: ".gitignore (2)".
  EXPECT_EQ(copy({dir / ".gitignore"}, dir.path(), ConflictPolicy::KeepBoth).created,
            std::vector<std::string>{dir / ".gitignore (2)"});
  EXPECT_EQ(read_all(dir / "report (4).txt"), "r");
}

TEST_F(FileJobs, ConflictPolicies) {
  write_file(dir / "src/x.txt", "new");
  write_file(dir / "src/y.txt", "new y");
  write_file(dir / "dst/x.txt", "old");
  write_file(dir / "dst/y.txt", "old y");

  CopyRecord skipped = copy({dir / "src/x.txt", dir / "src/y.txt"}, dir / "dst", ConflictPolicy::Skip);
  // Skipping both sources leaves a record with nothing worth keeping for undo.
  EXPECT_FALSE(worth_keeping(skipped));

  CopyRecord both = copy({dir / "src/x.txt"}, dir / "dst", ConflictPolicy::KeepBoth);
  EXPECT_EQ(both.created, std::vector<std::string>{dir / "dst/x (2).txt"});
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "old");

  CopyRecord replaced = copy({dir / "src/x.txt"}, dir / "dst", ConflictPolicy::Replace);
  EXPECT_EQ(replaced.created, std::vector<std::string>{dir / "dst/x.txt"});
  EXPECT_EQ(replaced.replaced, std::vector<std::string>{dir / "dst/x.txt"});
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "new");
  // The replaced file sits in the private Trash under files/ with its own name.
  EXPECT_EQ(read_all(home.trash() + "/files/x.txt"), "old");

  // Undo deletes the copy and brings the older file back from the Trash.
  EXPECT_EQ(*undo_record(replaced), "Removed 1 copy");
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "old");
  EXPECT_EQ(*undo_record(both), "Removed 1 copy");
  EXPECT_FALSE(present(dir / "dst/x (2).txt"));
}

// Copying x/x into dir with Replace would trash dir/x, which holds the source, so the copy is
// refused and the inner file stays.
TEST_F(FileJobs, NeverReplacesTheFolderThatHoldsTheSource) {
  write_file(dir / "x/x", "inner");
  copy({dir / "x/x"}, dir.path(), ConflictPolicy::Replace,
       "Couldn't replace x: it holds the item being copied or moved");
  EXPECT_EQ(read_all(dir / "x/x"), "inner");
}

// The second copy replaces the first, yet undo brings back the original rather than the first
// copy.
TEST_F(FileJobs, ReplaceTwiceInOneJobRestoresTheOriginal) {
  write_file(dir / "a/x.txt", "from a");
  write_file(dir / "b/x.txt", "from b");
  write_file(dir / "dst/x.txt", "original");
  CopyRecord r = copy({dir / "a/x.txt", dir / "b/x.txt"}, dir / "dst", ConflictPolicy::Replace);
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "from b");
  EXPECT_EQ(*undo_record(r), "Removed 2 copies");
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "original");
}

// AB shares A's text prefix but is not inside it, so only A/b and A itself are refused.
TEST_F(FileJobs, AFolderCannotGoInsideItself) {
  testing::make_dir(dir / "A/b");
  testing::make_dir(dir / "AB");
  const std::string msg = "Can't put A inside itself.";
  EXPECT_TRUE(copy({dir / "A"}, dir / "A/b", ConflictPolicy::KeepBoth, msg).created.empty());
  EXPECT_TRUE(copy({dir / "A"}, dir / "A", ConflictPolicy::KeepBoth, msg).created.empty());
  EXPECT_EQ(copy({dir / "A"}, dir / "AB", ConflictPolicy::KeepBoth).created, std::vector<std::string>{dir / "AB/A"});
  auto moved = move_job({dir / "A"}, dir / "A/b", ConflictPolicy::KeepBoth, progress);
  EXPECT_EQ(moved.error, msg);
  // "/" has no last component, so it fails with "Can't copy /".
  EXPECT_EQ(copy({"/"}, dir.path(), ConflictPolicy::KeepBoth, "Can't copy /").created.size(), 0u);
}

// two.txt is missing: the job stops there, one.txt stays copied and three.txt is never tried.
TEST_F(FileJobs, CopyStopsAtTheFirstFailureAndKeepsWhatWasDone) {
  write_file(dir / "one.txt", "1");
  write_file(dir / "three.txt", "3");
  testing::make_dir(dir / "dst");
  CopyRecord r = copy({dir / "one.txt", dir / "two.txt", dir / "three.txt"}, dir / "dst", ConflictPolicy::KeepBoth,
                      dir / "two.txt" + " isn't there anymore.");
  EXPECT_EQ(r.created, std::vector<std::string>{dir / "dst/one.txt"});
  EXPECT_FALSE(present(dir / "dst/three.txt"));
}

// The item is already in dest, so the move leaves a record with nothing worth keeping.
TEST_F(FileJobs, MoveIntoItsOwnFolderDoesNothing) {
  write_file(dir / "m.txt", "m");
  auto r = move_job({dir / "m.txt"}, dir.path(), ConflictPolicy::KeepBoth, progress);
  EXPECT_FALSE(r.error);
  EXPECT_FALSE(worth_keeping(*r.record));
  EXPECT_EQ(read_all(dir / "m.txt"), "m");
}

// done() stays at 0, so none of the 4096 bytes were counted as copied.
TEST_F(FileJobs, MovingAFolderWithinOneVolumeIsARename) {
  write_file(dir / "src/folder/big.bin", std::string(4096, 'b'));
  testing::make_dir(dir / "dst");
  auto r = move_job({dir / "src/folder"}, dir / "dst", ConflictPolicy::KeepBoth, progress);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(progress.done(), 0u);
  EXPECT_EQ(read_all(dir / "dst/folder/big.bin").size(), 4096u);
}

TEST_F(FileJobs, AFileIntoAMissingFolderFailsWithTheTargetPath) {
  write_file(dir / "f.txt", "f");
  CopyRecord r = copy({dir / "f.txt"}, dir / "missing", ConflictPolicy::KeepBoth,
                      dir / "missing/f.txt" + " isn't there anymore.");
  EXPECT_TRUE(r.created.empty());
}

TEST_F(FileJobs, MoveWithReplaceAndUndo) {
  write_file(dir / "src/f.txt", "moving");
  write_file(dir / "dst/f.txt", "older");
  auto r = move_job({dir / "src/f.txt"}, dir / "dst", ConflictPolicy::Replace, progress);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(read_all(dir / "dst/f.txt"), "moving");
  // 6 is the byte length of "moving", the moved file's content.
  EXPECT_EQ(progress.done(), 6u);
  EXPECT_EQ(*undo_record(*r.record), "Moved 1 item back");
  EXPECT_EQ(read_all(dir / "src/f.txt"), "moving");
  EXPECT_EQ(read_all(dir / "dst/f.txt"), "older");
}

TEST_F(FileJobs, DeleteIsAHardFailureAtTheFirstProblem) {
  write_file(dir / "a.txt", "aaa");
  testing::make_dir(dir / "tree/sub");
  // With weights {3, 0}, only a.txt's 3 bytes reach done, and the empty tree adds nothing.
  auto ok = delete_job({dir / "a.txt", dir / "tree"}, {3, 0}, progress);
  ASSERT_TRUE(ok);
  EXPECT_EQ(progress.done(), 3u);
  EXPECT_FALSE(present(dir / "tree"));
  // The file was already removed by the first job, so the second delete is a hard failure naming
  // it.
  auto gone = delete_job({dir / "a.txt"}, {0}, progress);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), dir / "a.txt" + " isn't there anymore.");
}

TEST_F(FileJobs, TrashJobAndItsUndo) {
  write_file(dir / "t1.txt", "1");
  testing::make_dir(dir / "t2");
  // t3 doesn't exist: the job reports that error after trashing the first two, and undo restores
  // those two.
  auto r = trash_job({dir / "t1.txt", dir / "t2", dir / "t3"});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "Couldn't move t3 to the Trash: No such file or directory");
  EXPECT_FALSE(present(dir / "t1.txt"));
  EXPECT_EQ(*undo_record(*r.record), "Restored 2 items from the Trash");
  EXPECT_EQ(read_all(dir / "t1.txt"), "1");
  EXPECT_TRUE(present(dir / "t2"));
}

TEST_F(FileJobs, Conflicts) {
  write_file(dir / "dst/a.txt", "");
  testing::make_dir(dir / "dst/folder");
  // Only a.txt and folder count. "/z/folder/" still has the name folder despite its trailing
  // slash, "/" has no name, and the dangling link is not a conflict.
  ASSERT_EQ(symlink("nowhere", (dir / "dst/dangling").c_str()), 0);
  EXPECT_EQ(conflicts({"/x/a.txt", "/y/b.txt", "/z/folder/", "/", "/w/dangling"}, dir / "dst"),
            (std::vector<std::string>{"a.txt", "folder"}));
  // A dest that doesn't exist holds no conflicts.
  EXPECT_TRUE(conflicts({"/x/a.txt"}, dir / "missing").empty());
}

}  // namespace
}  // namespace tessel
