// Drives from fixture mount tables (with fixture label links and sysfs
// flags), and from the real machine with a real tmpfs mount.
#include "core/places/drives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// One comparable line per drive; sizes show only as "space" or "no space", because real sizes vary
// by machine.
std::string describe(const Drive& d) {
  return d.path + " | " + d.label + " | " + d.kind + (d.total == 0 && d.free == 0 ? " | no space" : " | space");
}

std::vector<std::string> describe(const std::vector<Drive>& drives) {
  std::vector<std::string> out;
  for (const auto& d : drives) out.push_back(describe(d));
  return out;
}

TEST(Drives, FromAFixtureMountTable) {
  TempDir t;
  // Mounts without a volume label are named by their mount folder, "/" by
  // its kind. Devices, their label links (udev escapes a space as \x20) and sysfs: a
  // partition whose disk says it is removable.
  write_file(t / "dev/sdb1", "");
  write_file(t / "dev/sdc1", "");
  write_file(t / "dev/sda2", "");
  make_dir(t / "labels");
  // The label link names escape a space as \x20 and the mount table escapes it as \040; both
  // become a plain space in the expected lines.
  fs::create_symlink("../dev/sdb1", t / "labels/MY\\x20STICK");
  fs::create_symlink("../dev/sda2", t / "labels/Data");
  // sdc1's disk folder holds removable = 1 and block/sdc1 links to the partition. The unlabelled
  // partition at /mnt/stick2 therefore comes out removable.
  make_dir(t / "sys/devices/sdc/sdc1");
  write_file(t / "sys/devices/sdc/removable", "1\n");
  make_dir(t / "block");
  fs::create_symlink("../sys/devices/sdc/sdc1", t / "block/sdc1");
  make_dir(t / "mnt/data");
  make_dir(t / "mnt/ram");
  // This is a file, not a folder, so the mount bound over it is left out.
  write_file(t / "mnt/hosts", "");

  // Only entries after the comment and garbage lines survive, and those two lines are ignored too.
  // The entries before them are pseudo or image file systems, or mounts under /proc, /sys, /dev,
  // /boot, /snap, or /run outside /run/media.
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "mqueue /dev/mqueue mqueue rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/loop3 /snap/core22/1234 squashfs ro 0 0\n"
      "/dev/loop4 " + t.path() + "/mnt/image squashfs ro 0 0\n"
      "/dev/sda1 /boot/efi vfat rw 0 0\n"
      "systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0\n"
      "portal /run/user/1000/doc fuse.portal rw 0 0\n"
      "binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
      "nsfs /run/netns/x nsfs rw 0 0\n"
      "hugetlbfs /dev/hugepages hugetlbfs rw 0 0\n"
      "# a comment line\n"
      "garbage\n" +
      t.path() + "/dev/sdb1 /media/user/MY\\040STICK vfat rw 0 0\n" +
      t.path() + "/dev/sdc1 /mnt/stick2 ext4 rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//nas/share /mnt/smb cifs rw 0 0\n"
      "user@host:/home /mnt/ssh fuse.sshfs rw 0 0\n"
      "/dev/sr0 /mnt/dvd iso9660 ro 0 0\n" +
      t.path() + "/dev/sda2 " + t.path() + "/mnt/data ext4 rw 0 0\n" +
      // The same folder mounted again: listed once, as the mount on top.
      "tmpfs " + t.path() + "/mnt/data tmpfs rw 0 0\n" +
      "tmpfs " + t.path() + "/mnt/ram tmpfs rw 0 0\n" +
      "/dev/vda " + t.path() + "/mnt/hosts ext4 rw 0 0\n" +  // a file bound over a file
      "/dev/sdd1 /run/media/user/CARD exfat rw 0 0\n"
      "/dev/vda / ext4 rw 0 0\n";
  write_file(t / "mounts", table);

  platform::MountSources sources{t / "mounts", t / "labels", t / "block"};
  auto drives = list_drives(sources);
  // mnt/data is tmpfs on top of the labelled ext4, so it is ram. No label is read for it, and it
  // is named "data" after its folder. Only "/" and the temp-folder mounts answer the space query
  // here.
  const std::vector<std::string> want = {
      "/ | Local Disk | fixed | space",
      "/media/user/MY STICK | MY STICK | removable | no space",
      "/mnt/dvd | dvd | cd | no space",
      "/mnt/nfs | nfs | network | no space",
      "/mnt/smb | smb | network | no space",
      "/mnt/ssh | ssh | network | no space",
      "/mnt/stick2 | stick2 | removable | no space",
      "/run/media/user/CARD | CARD | removable | no space",
      t.path() + "/mnt/data | data | ram | space",
      t.path() + "/mnt/ram | ram | ram | space",
  };
  // The temp folder sorts among the others by its name.
  auto sorted_want = want;
  // "/" stays first, and the rest is ordered by path; where the temp folder lands depends on its
  // name.
  std::sort(sorted_want.begin() + 1, sorted_want.end());
  EXPECT_EQ(describe(drives), sorted_want);
  for (const auto& d : drives) {
    // Free is what this user may use, so it is never above the total.
    EXPECT_LE(d.free, d.total) << d.path;
  }
}

// A table that is empty or cannot be read yields an empty list, not an error.
TEST(Drives, UnreadableOrEmptyTableGivesNoDrives) {
  TempDir t;
  write_file(t / "empty", "");
  EXPECT_TRUE(list_drives({t / "empty", t / "labels", t / "block"}).empty());
  EXPECT_TRUE(list_drives({t / "missing", t / "labels", t / "block"}).empty());
}

// Runs against this machine: root must come first with a nonzero size, and nothing may lie under
// /proc, /sys or /dev.
TEST(Drives, TheRealMachineListsRootFirstAndNoPseudoFileSystems) {
  auto drives = list_drives(platform::default_mount_sources());
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].path, "/");
  EXPECT_GT(drives[0].total, 0u);
  for (size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE(drives[i].path);
    EXPECT_NE(drives[i].path.rfind("/proc", 0), 0u);
    EXPECT_NE(drives[i].path.rfind("/sys", 0), 0u);
    EXPECT_NE(drives[i].path.rfind("/dev", 0), 0u);
    if (i > 1) {
      EXPECT_LT(drives[i - 1].path, drives[i].path);
    }
  }
}

TEST(Drives, ARealTmpfsMountIsARamDriveWithItsSize) {
  TempDir t;
  make_dir(t / "ram disk");
  // Mounting needs permission; without it the test is skipped, not failed.
  auto mounted = testing::run_process({"mount", "-t", "tmpfs", "-o", "size=4m", "tessel-test", t / "ram disk"});
  if (mounted.status != 0) GTEST_SKIP() << "cannot mount here: " << mounted.err;
  auto drives = list_drives(platform::default_mount_sources());
  // Unmounted right after listing, before any assertion can end the test.
  testing::run_process({"umount", t / "ram disk"});
  auto it = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.path == t / "ram disk"; });
  ASSERT_NE(it, drives.end());
  EXPECT_EQ(it->kind, "ram");
  // Ram drives get no volume label, so the label is the mount folder's name with its space kept.
  EXPECT_EQ(it->label, "ram disk");
  // An empty 4m tmpfs reports its whole size as both total and free.
  EXPECT_EQ(it->total, 4u * 1024 * 1024);
  EXPECT_EQ(it->free, 4u * 1024 * 1024);
}

}  // namespace
}  // namespace tessel
