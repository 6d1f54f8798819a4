/*
 * Checks new_item. Names are trimmed before creation, and the journal entry gets a "New file"/"New
 * folder" label. Undo works by id or on the newest entry. Each refusal returns an exact message,
 * leaves existing items alone and journals nothing. Undoing an item that gained content sends it
 * to the trash under the private home.
 */
#include "core/ops/new_item.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include "core/ops/undo.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::TempDir;
using testing::write_file;

class NewItemTest : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  // The journal draws its entry ids from this counter.
  std::atomic<uint64_t> ids{1};
  UndoJournal journal{ids};
};

TEST_F(NewItemTest, CreatesTrimmedAndJournals) {
  // The leading spaces are trimmed, so the file lands as notes.txt and the label uses the trimmed
  // name.
  auto file = new_item(journal, dir.path(), "   notes.txt", ItemKind::File);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->has_value());
  EXPECT_EQ((*file)->label, "New file notes.txt");
  EXPECT_TRUE(present(dir / "notes.txt"));
  auto folder = new_item(journal, dir.path(), "Reports", ItemKind::Folder);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ((*folder)->label, "New folder Reports");

  EXPECT_EQ(*undo(journal, (*file)->id), "Removed notes.txt");
  EXPECT_FALSE(present(dir / "notes.txt"));
  // With no id, undo takes the newest remaining entry. The file's entry is already undone, so that
  // is Reports.
  EXPECT_EQ(*undo(journal, std::nullopt), "Removed Reports");
  EXPECT_FALSE(present(dir / "Reports"));
}

TEST_F(NewItemTest, Failures) {
  write_file(dir / "notes.txt", "keep me");
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  struct Case {
    std::string parent, name;
    bool folder;
    std::string want;
  };
  // The dangling link passes the existence check, which follows links, but exclusive creation then
  // fails. The message comes from io_error_message and so names the full path. A missing parent
  // likewise gives a full-path message.
  const Case cases[] = {
      {dir.path(), "  ", false, "The name can't be empty."},
      {dir.path(), "notes.txt", false, "notes.txt already exists."},
      {dir.path(), " notes.txt", true, "notes.txt already exists."},
      {dir.path(), "dangling", false, dir / "dangling" + " already exists."},
      {dir / "gone", "a", true, dir / "gone/a" + " isn't there anymore."},
      {dir / "gone", "a.txt", false, dir / "gone/a.txt" + " isn't there anymore."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = new_item(journal, c.parent, c.name, c.folder ? ItemKind::Folder : ItemKind::File);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.want);
  }
  // The refused " notes.txt" folder case must not have touched the existing file.
  EXPECT_EQ(testing::read_all(dir / "notes.txt"), "keep me");
  EXPECT_TRUE(journal.list().empty());
}

// Both items get content after creation, and undo still removes them from the folder. The test
// checks that the content ends up in the home's trash.
TEST_F(NewItemTest, UndoOfAFolderThatGotFilesMovesItToTheTrash) {
  auto folder = new_item(journal, dir.path(), "Box", ItemKind::Folder);
  ASSERT_TRUE(folder);
  write_file(dir / "Box/inside.txt", "data");
  auto file = new_item(journal, dir.path(), "full.txt", ItemKind::File);
  ASSERT_TRUE(file);
  write_file(dir / "full.txt", "now with content");

  EXPECT_EQ(*undo(journal, (*folder)->id), "Removed Box");
  EXPECT_EQ(*undo(journal, (*file)->id), "Removed full.txt");
  EXPECT_FALSE(present(dir / "Box"));
  EXPECT_EQ(testing::read_all(home.trash() + "/files/Box/inside.txt"), "data");
  EXPECT_EQ(testing::read_all(home.trash() + "/files/full.txt"), "now with content");
}

}  // namespace
}  // namespace tessel
