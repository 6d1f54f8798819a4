// Undo of any entry of the history: what changed since is left alone and
// named, the rest undone, and what the history shows of each entry.
#include "core/ops/undo_selective.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ops/file_jobs.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Each test gets its own home, temp folder and journal; ids feeds the journal's entry numbers,
// starting at 1.
class SelectiveUndo : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  std::atomic<uint64_t> ids{1};
  UndoJournal journal{ids};
  JobProgress progress = JobProgress::silent();

  // Makes dest, runs a copy job, journals its record as "Copy" and returns the new entry's id for
  // undo_selected.
  uint64_t copy(const std::vector<std::string>& sources, const std::string& dest,
                ConflictPolicy policy = ConflictPolicy::KeepBoth) {
    testing::make_dir(dest);
    auto r = copy_job(sources, dest, policy, progress);
    EXPECT_FALSE(r.error);
    return journal.push("Copy", std::move(*r.record))->id;
  }
};

// Undoing the older entry leaves the newer copy and its entry in place. The older id is then out
// of the journal, so a second undo fails.
TEST_F(SelectiveUndo, AnOlderEntryIsUndoneAndTheNewerOneStays) {
  write_file(dir / "src/a.txt", "a");
  write_file(dir / "src/b.txt", "b");
  uint64_t older = copy({dir / "src/a.txt"}, dir / "one");
  uint64_t newer = copy({dir / "src/b.txt"}, dir / "two");
  EXPECT_EQ(*undo_selected(journal, older), "Removed 1 copy");
  EXPECT_FALSE(present(dir / "one/a.txt"));
  EXPECT_EQ(read_all(dir / "two/b.txt"), "b");
  auto left = journal.list();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, newer);
  EXPECT_EQ(undo_selected(journal, older).error(), "That change can't be undone anymore.");
}

TEST_F(SelectiveUndo, ChangedCopiesAreLeftAsTheyAreAndNamed) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) write_file(dir / ("src/" + std::string(n)), n);
  write_file(dir / "dst/d.txt", "the old d");  // replaced by the copy: to the Trash
  // Replace sends the existing dst/d.txt to the Trash and records it as replaced.
  uint64_t id = copy({dir / "src/a.txt", dir / "src/b.txt", dir / "src/c.txt", dir / "src/d.txt"}, dir / "dst",
                     ConflictPolicy::Replace);
  // Edited in place, replaced by another file, emptied into a folder.
  write_file(dir / "dst/a.txt", "my edits");
  // Unlinking before writing gives b.txt a new file object of another size, so it no longer
  // matches its stamp.
  ASSERT_EQ(unlink((dir / "dst/b.txt").c_str()), 0);
  write_file(dir / "dst/b.txt", "bb");
  write_file(dir / "dst/d.txt", "d, and more");

  // Only c.txt is untouched, so one copy is removed and a, b and d are named.
  EXPECT_EQ(*undo_selected(journal, id),
            "Removed 1 copy. 3 items have changed since and were left as they are: a.txt, b.txt, d.txt");
  EXPECT_EQ(read_all(dir / "dst/a.txt"), "my edits");
  EXPECT_EQ(read_all(dir / "dst/b.txt"), "bb");
  EXPECT_EQ(read_all(dir / "dst/d.txt"), "d, and more");
  EXPECT_FALSE(present(dir / "dst/c.txt"));
  // Nothing went to the Trash but the old d, which stays there: its place is taken.
  auto trashed = testing::trashed_from({dir.path()});
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_EQ(trashed[0].name, "d.txt");
  // The entry is gone even though part of it was left alone.
  EXPECT_TRUE(journal.list().empty());
}

// A move and a trash are journaled, then the old places of m2.txt and t2.txt are filled again
// before either is undone.
TEST_F(SelectiveUndo, MovesRenamesAndTrashedItemsWhoseOldPlaceIsTaken) {
  write_file(dir / "a/m1.txt", "1");
  write_file(dir / "a/m2.txt", "2");
  testing::make_dir(dir / "b");
  auto moved = move_job({dir / "a/m1.txt", dir / "a/m2.txt"}, dir / "b", ConflictPolicy::KeepBoth, progress);
  uint64_t move = journal.push("Move", std::move(*moved.record))->id;
  write_file(dir / "t1.txt", "t1");
  write_file(dir / "t2.txt", "t2");
  auto trashed = trash_job({dir / "t1.txt", dir / "t2.txt"});
  uint64_t trash = journal.push("Delete", std::move(*trashed.record))->id;

  write_file(dir / "a/m2.txt", "a new m2");
  write_file(dir / "t2.txt", "a new t2");
  // m1.txt moves back; m2.txt stays in b because a/m2.txt is taken.
  EXPECT_EQ(*undo_selected(journal, move), "Moved 1 item back. 1 item has changed since and was left as it is: m2.txt");
  EXPECT_EQ(read_all(dir / "a/m1.txt"), "1");
  EXPECT_EQ(read_all(dir / "b/m2.txt"), "2");
  EXPECT_EQ(read_all(dir / "a/m2.txt"), "a new m2");
  EXPECT_EQ(*undo_selected(journal, trash),
            "Restored 1 item from the Trash. 1 item has changed since and was left as it is: t2.txt");
  EXPECT_EQ(read_all(dir / "t1.txt"), "t1");
  EXPECT_EQ(read_all(dir / "t2.txt"), "a new t2");
  // The old t2.txt is still the one item from this folder in the Trash.
  EXPECT_EQ(testing::trashed_from({dir.path()}).size(), 1u);
}

TEST_F(SelectiveUndo, EntriesWhoseItemsAreAllGoneShowWhyAndLeaveWhenUndone) {
  write_file(dir / "src/a.txt", "a");
  uint64_t gone = copy({dir / "src/a.txt"}, dir / "one");
  uint64_t kept = copy({dir / "src/a.txt"}, dir / "two");
  // Removing the only copy of the older entry leaves nothing of it on disk.
  ASSERT_EQ(unlink((dir / "one/a.txt").c_str()), 0);
  auto history = undo_history(journal);
  ASSERT_EQ(history.size(), 2u);
  // The history lists newest first, so the kept entry is at index 0.
  EXPECT_EQ(history[0].id, kept);
  EXPECT_EQ(history[0].items, 1u);
  EXPECT_EQ(history[0].gone, std::nullopt);
  EXPECT_GT(history[0].time, 0);
  EXPECT_EQ(history[1].id, gone);
  EXPECT_EQ(history[1].gone, "The copies are no longer there.");
  // Undoing an all-gone entry still succeeds with the gone reason and removes the entry, leaving
  // one.
  EXPECT_EQ(*undo_selected(journal, gone), "Nothing was left to undo. The copies are no longer there.");
  EXPECT_EQ(journal.list().size(), 1u);
}

// Cases cover one name (singular wording), fewer than five names, and seven, where only five are
// named.
TEST(ChangedItemsText, NamesAtMostFive) {
  struct Case {
    std::vector<std::string> names;
    const char* want;
  };
  const std::vector<Case> cases = {
      {{"a"}, "1 item has changed since and was left as it is: a"},
      {{"a", "b", "c"}, "3 items have changed since and were left as they are: a, b, c"},
      {{"a", "b", "c", "d", "e", "f", "g"}, "7 items have changed since and were left as they are: a, b, c, d, e and 2 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(changed_items_text(c.names), c.want);
}

}  // namespace
}  // namespace tessel
