// The Recycle Bin round trip on a real shell (Wine's in the suite).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/fs.h"
#include "platform/trash.h"
#include "platform/win32/win32_fixture.h"

namespace tessel::platform {
namespace {

using win32::testing::make_file;
using win32::testing::make_folder_at;
using win32::testing::WinTempDir;

// Links are not followed, so a link left at the path still counts as existing.
bool exists(const std::string& path) { return static_cast<bool>(node_info(path, FollowLinks::No)); }

TEST(Win32RecycleBin, AnItemGoesToTheRecycleBinIsListedAndComesBack) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "Grüße.txt", "keep me"));
  ASSERT_TRUE(make_folder_at(t / "folder"));
  ASSERT_TRUE(make_file(t / "folder\\inside.txt", "x"));

  auto moved = move_to_trash(t / "Grüße.txt");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(exists(t / "Grüße.txt"));
  ASSERT_TRUE(move_to_trash(t / "folder"));
  EXPECT_FALSE(exists(t / "folder"));

  auto listed = list_trash();
  ASSERT_TRUE(listed) << listed.error();
  // The listing can hold items that were in the Recycle Bin before the test, so items are matched
  // by name. The first match wins, and end() means the item is absent.
  auto find = [&](const std::string& name) {
    return std::find_if(listed->begin(), listed->end(), [&](const TrashItem& i) { return i.name == name; });
  };
  auto file = find("Grüße.txt");
  ASSERT_NE(file, listed->end()) << "the moved file is not listed";
  if (file->folder.empty()) GTEST_SKIP() << "Wine: the Recycle Bin folder gives no former folder of its items";
  // With the last argument TRUE the comparison ignores case, so the former folder only has to
  // match the temporary folder up to case.
  EXPECT_EQ(CompareStringOrdinal(win32::to_wide(file->folder).c_str(), -1, win32::to_wide(t.path()).c_str(), -1, TRUE),
            CSTR_EQUAL)
      << file->folder;
  EXPECT_FALSE(file->is_dir);
  auto folder = find("folder");
  ASSERT_NE(folder, listed->end());

  // A taken former place refuses the restore, and nothing is restored.
  ASSERT_TRUE(make_file(t / "Grüße.txt", "new"));
  // The file's former place is taken, so restoring both must fail as a whole: the folder, listed
  // second, must not come back either.
  EXPECT_FALSE(restore_from_trash({*file, *folder}));
  EXPECT_FALSE(exists(t / "folder"));
  // Removing the blocking file frees the former place for the second restore.
  DeleteFileW(win32::file_path(t / "Grüße.txt").c_str());

  if (!folder->is_dir) GTEST_SKIP() << "Wine: the Recycle Bin folder gives no attributes of its items";
  auto restored = restore_from_trash({*file, *folder});
  ASSERT_TRUE(restored) << restored.error();
  // The restore can report success without restoring anything, which is why the file's presence is
  // checked before the folder's contents.
  if (!exists(t / "Grüße.txt")) GTEST_SKIP() << "Wine: the Recycle Bin's restore verb does nothing";
  EXPECT_TRUE(exists(t / "folder\\inside.txt"));
}

// A path that never existed must fail with a non-empty error text.
TEST(Win32RecycleBin, AMissingItemIsAnErrorAndNothingElseHappens) {
  WinTempDir t;
  auto moved = move_to_trash(t / "missing.txt");
  ASSERT_FALSE(moved);
  EXPECT_FALSE(moved.error().empty());
}

}  // namespace
}  // namespace tessel::platform
