#include "core/ops/rename_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"

namespace tessel {
namespace {

using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Name → content of every file in `folder`: shows at a glance which item
// carries which name, and that no temporary name is left over.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    out[e.path().filename()] = e.is_regular_file() ? read_all(e.path()) : "<dir>";
  }
  return out;
}

class RenameBatch : public ::testing::Test {
 protected:
  std::atomic<uint64_t> next_id{1};
  UndoJournal journal{next_id};
  TempDir dir;

  // Makes the folder hold exactly `files` (name → content).
  std::string folder(const std::string& name, const std::map<std::string, std::string>& files) {
    testing::make_dir(dir / name);
    for (const auto& [file, content] : files) write_file(dir / (name + "/" + file), content);
    return dir / name;
  }
};

TEST_F(RenameBatch, SwapsAndCyclesAreOneChangeUndoneAsOne) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> before;
    std::vector<std::pair<std::string, std::string>> renames;  // name → new name
    std::map<std::string, std::string> after;
    const char* label;
    const char* undone;
  };
  const Case cases[] = {
      {"swap", {{"a.txt", "A"}, {"b.txt", "B"}}, {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}},
       {{"a.txt", "B"}, {"b.txt", "A"}}, "Rename 2 items", "Renamed 2 items back"},
      {"cycle of three", {{"1", "one"}, {"2", "two"}, {"3", "three"}}, {{"1", "2"}, {"2", "3"}, {"3", "1"}},
       {{"1", "three"}, {"2", "one"}, {"3", "two"}}, "Rename 3 items", "Renamed 3 items back"},
      {"case only", {{"readme.txt", "r"}}, {{"readme.txt", "README.txt"}}, {{"README.txt", "r"}},
       "Rename to README.txt", "Renamed 1 item back"},
      {"shift into a free name", {{"a", "A"}, {"b", "B"}}, {{"a", "b"}, {"b", "c"}}, {{"b", "A"}, {"c", "B"}},
       "Rename 2 items", "Renamed 2 items back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = folder(c.what, c.before);
    RenamePairs pairs;
    for (const auto& [from, to] : c.renames) pairs.emplace_back(f + "/" + from, to);
    auto ref = rename_many(journal, pairs);
    ASSERT_TRUE(ref) << ref.error();
    ASSERT_TRUE(*ref);
    EXPECT_EQ((*ref)->label, c.label);
    EXPECT_EQ(contents(f), c.after);

    auto undone = undo(journal, (*ref)->id);
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ(*undone, c.undone);
    EXPECT_EQ(contents(f), c.before);
  }
  EXPECT_TRUE(journal.list().empty());  // undo journals nothing of its own
}

TEST_F(RenameBatch, RefusalsRenameNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> renames;
    std::string error;
  };
  const Case cases[] = {
      {"target held by an item outside the request", {{"a.txt", "A.txt"}, {"x.txt", "y.txt"}},
       "y.txt already exists."},
      {"two items given one name", {{"a.txt", "z.txt"}, {"x.txt", "z.txt"}}, "z.txt already exists."},
      {"a link that points nowhere holds its name", {{"a.txt", "A.txt"}, {"x.txt", "dangling"}},
       "dangling already exists."},
      {"a bad name, checked before any other", {{"a.txt", "y.txt"}, {"x.txt", "a:b"}},
       "a:b: Names can't contain :"},
      {"a name ending in a space", {{"a.txt", "b.txt "}}, "b.txt : Windows names can't end with a dot or space."},
      {"a name that is a path", {{"a.txt", "../a.txt"}}, "../a.txt: Names can't contain /"},
  };
  const std::map<std::string, std::string> files = {{"a.txt", "a"}, {"x.txt", "x"}, {"y.txt", "y"}};
  std::string f = folder("f", files);
  ASSERT_EQ(symlink("nowhere", (dir / "f/dangling").c_str()), 0);
  auto before = contents(f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenamePairs pairs;
    for (const auto& [from, to] : c.renames) pairs.emplace_back(f + "/" + from, to);
    auto ref = rename_many(journal, pairs);
    ASSERT_FALSE(ref);
    EXPECT_EQ(ref.error(), c.error);
    EXPECT_EQ(contents(f), before);
  }
  EXPECT_TRUE(journal.list().empty());
}

TEST_F(RenameBatch, NothingToRenameAnswersNull) {
  std::string f = folder("f", {{"a.txt", "a"}});
  auto none = rename_many(journal, {});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto same = rename_many(journal, {{f + "/a.txt", "a.txt"}, {f + "/", "f"}});
  ASSERT_TRUE(same) << same.error();
  EXPECT_FALSE(*same);
  EXPECT_TRUE(journal.list().empty());
}

// A leftover item under the temporary name the batch wants is never
// replaced: the batch stops in its first pass and puts everything back.
TEST_F(RenameBatch, NeverOverwritesAnItemUnderItsTemporaryName) {
  std::string f = folder("f", {{"a", "A"}, {"b", "B"}});
  const std::string temp = ".tessel-rename-" + std::to_string(getpid()) + "-1";
  write_file(f + "/" + temp, "left over");
  auto [record, error] = rename_batch({{f + "/a", "b"}, {f + "/b", "a"}});
  EXPECT_EQ(error, f + "/b already exists.");
  EXPECT_TRUE(record.pairs.empty());
  EXPECT_EQ(contents(f), (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}, {temp, "left over"}}));
}

// An immutable item cannot be renamed, not even by root: the first pass
// fails at it and every item renamed before it gets its name back.
TEST_F(RenameBatch, FirstPassFailureLeavesEveryNameAsItWas) {
  testing::PrivateHome home;
  auto vol = testing::ExtraVolume::ext4(8);
  if (!vol.ok()) GTEST_SKIP() << "cannot mount an ext4 image here";
  const std::string f = vol.path() + "/f";
  const std::map<std::string, std::string> files = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
  for (const auto& [name, content] : files) write_file(f + "/" + name, content);
  ASSERT_EQ(std::system(("chattr +i '" + f + "/2'").c_str()), 0);
  auto [record, error] = rename_batch({{f + "/1", "2"}, {f + "/2", "3"}, {f + "/3", "1"}});
  EXPECT_EQ(error, "The system won't let Tessel open " + f + "/2. It may need administrator rights.");
  EXPECT_TRUE(record.pairs.empty());
  std::system(("chattr -i '" + f + "/2'").c_str());
  EXPECT_EQ(contents(f), files);
}

// A name too long for the file system is only refused when the item takes
// it, in the second pass: the renames before it stay (and are journaled),
// the rest go back.
TEST_F(RenameBatch, SecondPassFailureKeepsEarlierRenamesAndRestoresTheRest) {
  std::string f = folder("f", {{"a", "A"}, {"b", "B"}, {"c", "C"}});
  const std::string too_long(300, 'n');
  auto ref = rename_many(journal, {{f + "/a", "a2"}, {f + "/b", too_long}, {f + "/c", "c2"}});
  ASSERT_FALSE(ref);
  EXPECT_EQ(ref.error(), f + "/" + too_long + ": File name too long (os error 36)");
  EXPECT_EQ(contents(f), (std::map<std::string, std::string>{{"a2", "A"}, {"b", "B"}, {"c", "C"}}));

  auto list = journal.list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].label, "Rename 3 items");
  EXPECT_EQ(*undo(journal, std::nullopt), "Renamed 1 item back");
  EXPECT_EQ(contents(f), (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}, {"c", "C"}}));
}

// When an item goes back after a second-pass failure, its former name may
// already belong to an item renamed before it. It then takes the next free
// name beside it instead of staying under a hidden temporary name.
TEST_F(RenameBatch, AnItemWhoseOldNameIsTakenComesBackBesideIt) {
  std::string f = folder("f", {{"x", "X"}, {"y", "Y"}});
  auto [record, error] = rename_batch({{f + "/x", "y"}, {f + "/y", std::string(300, 'n')}});
  ASSERT_TRUE(error);
  ASSERT_EQ(record.pairs.size(), 1u);
  EXPECT_EQ(contents(f), (std::map<std::string, std::string>{{"y", "X"}, {"y (2)", "Y"}}));
}

// Renaming back restores the name the item had even where that name would
// not be accepted as a new one.
TEST_F(RenameBatch, UndoRestoresNamesTheCheckWouldRefuse) {
  std::string f = folder("f", {{"notes:v1.txt", "n"}});
  auto ref = rename_many(journal, {{f + "/notes:v1.txt", "notes-v1.txt"}});
  ASSERT_TRUE(ref && *ref);
  EXPECT_EQ(*undo(journal, (*ref)->id), "Renamed 1 item back");
  EXPECT_EQ(contents(f), (std::map<std::string, std::string>{{"notes:v1.txt", "n"}}));
}

// A failed undo (the item was taken away meanwhile) is a message, and the
// change stays in the journal as the newest.
TEST_F(RenameBatch, UndoOfAVanishedItemFailsAndKeepsTheEntry) {
  std::string f = folder("f", {{"a", "A"}});
  auto ref = rename_many(journal, {{f + "/a", "b"}});
  ASSERT_TRUE(ref && *ref);
  ASSERT_EQ(unlink((f + "/b").c_str()), 0);
  auto undone = undo(journal, std::nullopt);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), f + "/b isn't there anymore.");
  ASSERT_EQ(journal.list().size(), 1u);
  EXPECT_EQ(journal.list()[0].id, (*ref)->id);
}

}  // namespace
}  // namespace tessel
