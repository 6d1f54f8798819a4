/*
 * Checks folder merges. A copy or move with ConflictPolicy::Merge into a folder that already holds
 * a folder of the same name combines the two trees level by level. Per-path ConflictChoices decide
 * how each single item that meets another is handled, and undo_record puts the destination back as
 * it was. The fixture builds two Photos trees that overlap at a.jpg and at the folder sub. Each
 * test runs copy_all, move_job or merge_conflicts on them and compares file contents before and
 * after.
 */
#include "core/ops/merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/ops/file_jobs.h"
#include "core/ops/undo.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// dst/Photos holds a.jpg (older), only.txt (only there) and sub/d.txt;
// src/Photos brings a.jpg (newer), b.jpg and sub/c.txt.
class Merge : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  JobProgress progress = JobProgress::silent();

  // a.jpg meets a.jpg with different lengths ("old a" is 5 bytes, "new a!" is 6), and sub meets
  // sub, so the merge has to go down a level. only.txt and d.txt exist only in the destination and
  // must survive.
  void SetUp() override {
    write_file(dir / "dst/Photos/a.jpg", "old a");
    write_file(dir / "dst/Photos/only.txt", "only");
    write_file(dir / "dst/Photos/sub/d.txt", "d");
    write_file(dir / "src/Photos/a.jpg", "new a!");
    write_file(dir / "src/Photos/b.jpg", "b");
    write_file(dir / "src/Photos/sub/c.txt", "c");
  }

  // Paths under the destination folder, which are also the keys ConflictChoices are looked up by.
  std::string target(const char* rel) { return dir / (std::string("dst/Photos/") + rel); }
};

TEST_F(Merge, ACopiedFolderGoesInKeepingWhatOnlyTheDestinationHad) {
  struct Case {
    const char* name;
    ConflictChoices choices;
    const char* a_after;       // what dst/Photos/a.jpg holds after
    bool kept_both;            // the new a.jpg went in as "a (2).jpg"
  };
  // Replace puts the new content in and Skip keeps the old one. With no answer both are kept: the
  // incoming file takes the free name "a (2).jpg".
  const std::vector<Case> cases = {
      {"replace answered", {{target("a.jpg"), ConflictPolicy::Replace}}, "new a!", false},
      {"skip answered", {{target("a.jpg"), ConflictPolicy::Skip}}, "old a", false},
      {"nobody answered", {}, "old a", true},
  };
  // Every case starts from the fixture's tree only because the previous case's undo is asserted to
  // have restored it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Merge is the top-level policy for Photos meeting Photos; c.choices only answers for a.jpg
    // inside it.
    auto [record, error] = copy_all({dir / "src/Photos"}, dir / "dst", ConflictPolicy::Merge, progress, c.choices);
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(read_all(target("a.jpg")), c.a_after);
    EXPECT_EQ(present(target("a (2).jpg")), c.kept_both);
    EXPECT_EQ(read_all(target("only.txt")), "only");
    EXPECT_EQ(read_all(target("b.jpg")), "b");
    EXPECT_EQ(read_all(target("sub/c.txt")), "c");
    EXPECT_EQ(read_all(target("sub/d.txt")), "d");
    // The folders already there are never listed as made: undo keeps them.
    EXPECT_EQ(std::count(record.created.begin(), record.created.end(), target("")), 0);
    EXPECT_EQ(std::count(record.created.begin(), record.created.end(), target("sub")), 0);

    // Undo takes out what came in and brings back what was replaced.
    ASSERT_TRUE(undo_record(record));
    EXPECT_EQ(read_all(target("a.jpg")), "old a");
    EXPECT_FALSE(present(target("a (2).jpg")));
    EXPECT_FALSE(present(target("b.jpg")));
    EXPECT_FALSE(present(target("sub/c.txt")));
    EXPECT_EQ(read_all(target("only.txt")), "only");
    EXPECT_EQ(read_all(target("sub/d.txt")), "d");
  }
}

// Replace chosen for the top folder swaps out all of dst/Photos, so only.txt disappears. The old
// folder is listed in record.replaced, which lets undo bring it back.
TEST_F(Merge, ReplaceStillReplacesTheWholeFolderWhenChosenForIt) {
  auto [record, error] = copy_all({dir / "src/Photos"}, dir / "dst", ConflictPolicy::Replace, progress);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_FALSE(present(target("only.txt")));
  EXPECT_EQ(record.replaced, std::vector<std::string>{dir / "dst/Photos"});
  ASSERT_TRUE(undo_record(record));
  EXPECT_EQ(read_all(target("only.txt")), "only");
}

// The empty subfolder checks that a folder with nothing to merge still travels and that undo
// recreates it at the source.
TEST_F(Merge, AMovedFolderGoesInAndUndoPutsEverythingBack) {
  make_dir(dir / "src/Photos/empty");
  ConflictChoices choices = {{target("a.jpg"), ConflictPolicy::Replace}};
  JobResult moved = move_job({dir / "src/Photos"}, dir / "dst", ConflictPolicy::Merge, progress, choices);
  ASSERT_EQ(moved.error, std::nullopt);
  // The whole source folder is gone: each moved folder left empty is removed.
  EXPECT_FALSE(present(dir / "src/Photos"));
  EXPECT_EQ(read_all(target("a.jpg")), "new a!");
  EXPECT_EQ(read_all(target("only.txt")), "only");
  EXPECT_EQ(read_all(target("sub/c.txt")), "c");
  EXPECT_TRUE(present(target("empty")));

  ASSERT_TRUE(moved.record);
  ASSERT_TRUE(undo_record(*moved.record));
  EXPECT_EQ(read_all(dir / "src/Photos/a.jpg"), "new a!");
  EXPECT_EQ(read_all(dir / "src/Photos/sub/c.txt"), "c");
  EXPECT_TRUE(present(dir / "src/Photos/empty"));
  EXPECT_EQ(read_all(target("a.jpg")), "old a");
  EXPECT_EQ(read_all(target("only.txt")), "only");
  EXPECT_EQ(read_all(target("sub/d.txt")), "d");
  EXPECT_FALSE(present(target("b.jpg")));
}

// Skipping a.jpg leaves it in the source, so src/Photos still holds something and stays. b.jpg,
// which met nothing, is still moved.
TEST_F(Merge, ASkippedItemKeepsItsFolderInPlace) {
  ConflictChoices choices = {{target("a.jpg"), ConflictPolicy::Skip}};
  JobResult moved = move_job({dir / "src/Photos"}, dir / "dst", ConflictPolicy::Merge, progress, choices);
  ASSERT_EQ(moved.error, std::nullopt);
  EXPECT_EQ(read_all(dir / "src/Photos/a.jpg"), "new a!");
  EXPECT_FALSE(present(dir / "src/Photos/b.jpg"));
  EXPECT_EQ(read_all(target("a.jpg")), "old a");
}

// Copying x/x into dir meets dir/x, the folder that holds the source itself. The merge is refused
// with this message, and the source is untouched.
TEST_F(Merge, NeverIntoItselfNorIntoTheFolderHoldingTheSource) {
  write_file(dir / "x/x/inner.txt", "inner");
  auto [record, error] = copy_all({dir / "x/x"}, dir.path(), ConflictPolicy::Merge, progress);
  EXPECT_EQ(error, "Couldn't merge x: it holds the item being copied or moved");
  EXPECT_EQ(read_all(dir / "x/x/inner.txt"), "inner");
}

// Only items that meet something are listed: new.txt and b.jpg are missing. The expected order is
// the top folder, then what meets inside it, then the next top item.
TEST_F(Merge, ConflictsListTheTopItemsAndWhatMeetsInsideAMerge) {
  write_file(dir / "src/note.txt", "12345");
  write_file(dir / "dst/note.txt", "12");
  write_file(dir / "src/new.txt", "n");
  auto found = merge_conflicts({dir / "src/Photos", dir / "src/note.txt", dir / "src/new.txt"}, dir / "dst");
  std::vector<std::string> rels;
  for (const auto& c : found) rels.push_back(c.rel);
  EXPECT_EQ(rels, (std::vector<std::string>{"Photos", "Photos/a.jpg", "note.txt"}));
  EXPECT_TRUE(found[0].is_dir && found[0].dest_is_dir);
  // Sizes trace back to the contents: "new a!" is 6 bytes against "old a" at 5, and "12345" is 5
  // against "12" at 2.
  EXPECT_EQ(found[1].size, 6u);
  EXPECT_EQ(found[1].dest_size, 5u);
  EXPECT_EQ(found[2].size, 5u);
  EXPECT_EQ(found[2].dest_size, 2u);
  EXPECT_GT(found[2].modified, 0);
  EXPECT_GT(found[2].dest_modified, 0);
}

}  // namespace
}  // namespace tessel
