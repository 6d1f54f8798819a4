// Drive letters, and the preview's reads and saves, on a real system.

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/mounts.h"
#include "platform/preview_io.h"
#include "platform/win32/win32_fixture.h"

namespace tessel::platform {
namespace {

using win32::testing::make_file;
using win32::testing::WinTempDir;

// Both drive letters and space are read through the same portable calls that mounts.h declares for
// other systems.
TEST(Win32Drives, TheSystemDriveIsListedWithItsSpace) {
  auto drives = read_mount_table(default_mount_sources().mount_table);
  auto c = std::find_if(drives.begin(), drives.end(), [](const MountEntry& m) { return m.mount_point == "C:\\"; });
  ASSERT_NE(c, drives.end());
  EXPECT_FALSE(c->fs_type.empty());
  EXPECT_FALSE(is_removable_device(c->source, ""));
  auto space = space_of("C:\\");
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->free, space->total);
  // A strict less-than means the drives come sorted by mount point and no mount point is listed
  // twice.
  for (size_t i = 1; i < drives.size(); ++i) EXPECT_LT(drives[i - 1].mount_point, drives[i].mount_point);
}

TEST(Win32Content, ASaveReplacesTheContentAndKeepsTheFilesAttributes) {
  WinTempDir t;
  // The old text is longer than the new one, so the read-back also checks that the old tail is
  // gone.
  ASSERT_TRUE(make_file(t / "note.txt", "old text that is longer"));
  SetFileAttributesW(win32::file_path(t / "note.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(replace_file_contents(t / "note.txt", "new"));
  // The request asks for 100 bytes of a 3-byte file and gets only those 3.
  auto bytes = read_file_range(t / "note.txt", 0, 100);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes, "new");
  EXPECT_EQ(bytes->size, 3u);
  EXPECT_TRUE(GetFileAttributesW(win32::file_path(t / "note.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // A file that isn't there yet is made.
  ASSERT_TRUE(replace_file_contents(t / "fresh.txt", "made"));
  // Offset 1 with length 2 in "made" gives "ad".
  EXPECT_EQ(read_file_range(t / "fresh.txt", 1, 2)->bytes, "ad");

  auto fd = open_read_descriptor(t / "fresh.txt");
  ASSERT_TRUE(fd);
  char buf[8] = {};
  // The 8-byte buffer is larger than the 4-byte file, so the read returns 4.
  EXPECT_EQ(_read(*fd, buf, sizeof buf), 4);
  close_descriptor(*fd);

  // A folder opens but fails when it is read, while a missing file fails at Open; the stage tells
  // the two apart.
  auto folder = read_file_range(t.path(), 0, 10);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().stage, IoStage::Read);
  auto missing = read_file_range(t / "missing", 0, 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().stage, IoStage::Open);
}

}  // namespace
}  // namespace tessel::platform
