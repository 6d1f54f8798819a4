#include "core/ops/undo.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/ops/file_jobs.h"
#include "test_support/ops_fixtures.h"
#include "platform/trash.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

class UndoTest : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  std::atomic<uint64_t> ids{1};
  UndoJournal journal{ids};
};

TEST_F(UndoTest, JournalRules) {
  EXPECT_EQ(undo(journal, std::nullopt).error(), "Nothing to undo.");
  EXPECT_FALSE(journal.push("Copy", CopyRecord{}));  // nothing to undo: not kept
  auto first = journal.push("first", CreateRecord{dir / "never-made"});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1u);
  const int kept = UndoJournal::kMaxEntries;
  for (int i = 0; i < kept; ++i) ASSERT_TRUE(journal.push("n" + std::to_string(i), CreateRecord{dir / "x"}));
  auto list = journal.list();
  ASSERT_EQ(list.size(), UndoJournal::kMaxEntries);
  EXPECT_EQ(list.front().label, "n" + std::to_string(kept - 1));
  EXPECT_EQ(list.back().label, "n0");
  EXPECT_EQ(undo(journal, first->id).error(), "That change can't be undone anymore.");
  uint64_t newest = list.front().id;
  EXPECT_EQ(*undo(journal, newest), "Removed x");
  EXPECT_EQ(undo(journal, newest).error(), "That change can't be undone anymore.");
}

TEST_F(UndoTest, AFailedUndoComesBackAsTheNewest) {
  write_file(dir / "a/f.txt", "f");
  testing::make_dir(dir / "b");
  JobProgress progress = JobProgress::silent();
  auto moved = move_job({dir / "a/f.txt"}, dir / "b", ConflictPolicy::KeepBoth, progress);
  auto ref = journal.push("Move", std::move(*moved.record));
  ASSERT_TRUE(ref);
  journal.push("later", CreateRecord{dir / "nothing"});
  write_file(dir / "a/f.txt", "a new file at the old place");

  auto failed = undo(journal, ref->id);
  EXPECT_EQ(failed.error(), "f.txt is back in its old place already.");
  EXPECT_EQ(journal.list().front().id, ref->id);
  ASSERT_EQ(unlink((dir / "a/f.txt").c_str()), 0);
  EXPECT_EQ(*undo(journal, std::nullopt), "Moved 1 item back");
  EXPECT_EQ(read_all(dir / "a/f.txt"), "f");
}

TEST_F(UndoTest, MoveBackRemakesMissingFolders) {
  write_file(dir / "deep/er/f.txt", "f");
  testing::make_dir(dir / "b");
  JobProgress progress = JobProgress::silent();
  auto moved = move_job({dir / "deep/er/f.txt"}, dir / "b", ConflictPolicy::KeepBoth, progress);
  ASSERT_EQ(rmdir((dir / "deep/er").c_str()), 0);
  EXPECT_EQ(*undo_record(*moved.record), "Moved 1 item back");
  EXPECT_EQ(read_all(dir / "deep/er/f.txt"), "f");
}

TEST_F(UndoTest, TrashUndoNeedsTheItemInTheTrash) {
  write_file(dir / "t.txt", "t");
  auto r = trash_job({dir / "t.txt"});
  // Emptying the Trash behind the program's back.
  ASSERT_EQ(system(("rm -rf '" + home.trash() + "'").c_str()), 0);
  auto failed = undo_record(*r.record);
  EXPECT_EQ(failed.error(), "t.txt isn't in the Trash anymore.");
}

TEST_F(UndoTest, RestoreRefusesATakenPlace) {
  write_file(dir / "t.txt", "old");
  auto r = trash_job({dir / "t.txt"});
  write_file(dir / "t.txt", "newer");
  auto failed = undo_record(*r.record);
  EXPECT_EQ(failed.error(), "Couldn't restore: there is already an item at " + dir / "t.txt");
  EXPECT_EQ(read_all(dir / "t.txt"), "newer");
}

// Two items trashed from one path within the same second: undo brings back
// the one trashed last, the other stays in the Trash.
TEST_F(UndoTest, TheNewestOfTwoTrashedItemsComesBack) {
  write_file(dir / "same.txt", "first");
  ASSERT_TRUE(trash_job({dir / "same.txt"}).error == std::nullopt);
  write_file(dir / "same.txt", "second");
  auto second = trash_job({dir / "same.txt"});
  ASSERT_EQ(testing::trashed_from({dir.path()}).size(), 2u);
  EXPECT_EQ(*undo_record(*second.record), "Restored 1 item from the Trash");
  EXPECT_EQ(read_all(dir / "same.txt"), "second");
  ASSERT_EQ(testing::trashed_from({dir.path()}).size(), 1u);
}

TEST_F(UndoTest, CopyUndoRemovesCopiesLastFirst) {
  write_file(dir / "src/a.txt", "a");
  write_file(dir / "src/d/b.txt", "b");
  testing::make_dir(dir / "dst");
  JobProgress progress = JobProgress::silent();
  auto [record, error] = copy_all({dir / "src/a.txt", dir / "src/d"}, dir / "dst", ConflictPolicy::KeepBoth, progress);
  ASSERT_FALSE(error);
  ASSERT_EQ(unlink((dir / "dst/a.txt").c_str()), 0);  // already gone: skipped, still counted
  EXPECT_EQ(*undo_record(record), "Removed 2 copies");
  EXPECT_FALSE(present(dir / "dst/d"));
  EXPECT_EQ(read_all(dir / "src/d/b.txt"), "b");
}

// Copies the user changed after the job made them hold their work: undo
// sends those to the Trash and deletes only the untouched ones. A changed
// copy that replaced an older item: the older item is what comes back.
TEST_F(UndoTest, ChangedCopiesGoToTheTrash) {
  write_file(dir / "src/edited.txt", "orig");
  write_file(dir / "src/renewed.txt", "orig");
  write_file(dir / "src/untouched.txt", "orig");
  write_file(dir / "src/deep/sub/file.txt", "orig");
  write_file(dir / "src/added/keep.txt", "orig");
  write_file(dir / "dst/untouched.txt", "older");
  JobProgress progress = JobProgress::silent();
  auto [record, error] =
      copy_all({dir / "src/edited.txt", dir / "src/renewed.txt", dir / "src/untouched.txt", dir / "src/deep",
                dir / "src/added"},
               dir / "dst", ConflictPolicy::Replace, progress);
  ASSERT_FALSE(error);
  usleep(20000);  // later changes get a later change time
  write_file(dir / "dst/edited.txt", "mine");              // same size, new content
  ASSERT_EQ(unlink((dir / "dst/renewed.txt").c_str()), 0);  // another file in its place
  write_file(dir / "dst/renewed.txt", "orig");
  write_file(dir / "dst/deep/sub/file.txt", "MINE");       // deep inside a copied folder
  write_file(dir / "dst/added/notes.txt", "new");          // a file added to a copied folder

  EXPECT_EQ(*undo_record(record), "Removed 5 copies");
  for (const char* name : {"edited.txt", "renewed.txt", "deep", "added"}) EXPECT_FALSE(present(dir / "dst" + "/" + name));
  EXPECT_EQ(read_all(dir / "dst/untouched.txt"), "older");  // the copy deleted, the older one back
  std::vector<std::string> names;
  for (const auto& item : testing::trashed_from({dir.path()})) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"added", "deep", "edited.txt", "renewed.txt"}));
  EXPECT_EQ(read_all(home.trash() + "/files/edited.txt"), "mine");
  EXPECT_EQ(read_all(home.trash() + "/files/deep/sub/file.txt"), "MINE");
}

// A changed copy that had replaced an item: the copy goes to the Trash and
// the item it replaced (older there) comes back.
TEST_F(UndoTest, AChangedReplacingCopyStillBringsTheOldItemBack) {
  write_file(dir / "src/x.txt", "copy");
  write_file(dir / "dst/x.txt", "older");
  JobProgress progress = JobProgress::silent();
  auto [record, error] = copy_all({dir / "src/x.txt"}, dir / "dst", ConflictPolicy::Replace, progress);
  ASSERT_FALSE(error);
  usleep(20000);
  write_file(dir / "dst/x.txt", "edited");
  EXPECT_EQ(*undo_record(record), "Removed 1 copy");
  EXPECT_EQ(read_all(dir / "dst/x.txt"), "older");
  auto trash = testing::trashed_from({dir.path()});
  ASSERT_EQ(trash.size(), 1u);
  // The trashed copy's file is the info file's name without ".trashinfo".
  std::string id = trash[0].id;
  std::string file = id.substr(id.rfind('/') + 1);
  file.resize(file.size() - std::string(".trashinfo").size());
  EXPECT_EQ(read_all(home.trash() + "/files/" + file), "edited");
}

}  // namespace
}  // namespace tessel
