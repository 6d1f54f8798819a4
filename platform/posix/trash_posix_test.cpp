// The Trash client against the real file system and against trash-cli, an
// independent program that follows the same Trash layout.
#include "platform/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support/ops_fixtures.h"
#include "platform/posix/trash_info_posix.h"

namespace tessel::platform {
namespace {

using tessel::testing::ExtraVolume;
using tessel::testing::present;
using tessel::testing::read_all;
using tessel::testing::run_process;
using tessel::testing::TempDir;
using tessel::testing::write_file;

// trash-cli is looked for only at this fixed path; the tests that compare against it skip when it
// is absent or not executable.
bool have_trash_cli() { return access("/usr/bin/trash-put", X_OK) == 0; }

// Names that need escaping, or that a careless parser would split.
const std::vector<std::string> kAwkwardNames = {"with space.txt", "100%.txt", "#hash", "ünïcødé €.txt",
                                                "two\nlines"};

// Keeps only the trash entries whose original folder equals `folder` exactly, so entries from
// anything else in the same trash do not disturb the counts.
std::vector<TrashItem> items_from(const std::string& folder) {
  auto listed = list_trash();
  EXPECT_TRUE(listed) << listed.error();
  std::vector<TrashItem> out;
  for (auto& item : *listed) {
    if (item.folder == folder) out.push_back(item);
  }
  return out;
}

TEST(TrashInfo, Parses) {
  // Lines end in CRLF here, and the %20 in Path must come back as a space; a relative Path stays
  // relative.
  auto info = parse_trashinfo("[Trash Info]\r\nPath=dir/a%20b\r\nDeletionDate=2004-08-31T22:32:08\r\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, "dir/a b");
  EXPECT_GT(info->deleted, 0);
  EXPECT_FALSE(parse_trashinfo("[Other]\nPath=/x\n"));
}

TEST(Trash, OursShowInTrashCliAndItRestoresThem) {
  if (!have_trash_cli()) GTEST_SKIP() << "trash-cli is not installed";
  tessel::testing::PrivateHome home;
  TempDir dir;
  // Each awkward name is trashed by us and must be gone from its folder before trash-cli is asked
  // about it.
  for (const auto& name : kAwkwardNames) {
    write_file(dir / name, name);
    ASSERT_TRUE(move_to_trash(dir / name)) << name;
    EXPECT_FALSE(present(dir / name));
  }
  auto listed = run_process({"trash-list"});
  for (const auto& name : kAwkwardNames) {
    // trash-list ends each line with the original path after a space, so the full path framed by
    // that space and a newline must appear.
    EXPECT_NE(listed.out.find(" " + dir / name + "\n"), std::string::npos) << listed.out;
  }
  // trash-restore asks which candidate to restore; the 0 on its input picks the first one.
  auto restored = run_process({"trash-restore", dir / "with space.txt"}, "0\n");
  EXPECT_EQ(read_all(dir / "with space.txt"), "with space.txt") << restored.out << restored.err;
}

TEST(Trash, TheirsAreListedAndRestoredByUs) {
  if (!have_trash_cli()) GTEST_SKIP() << "trash-cli is not installed";
  tessel::testing::PrivateHome home;
  TempDir dir;
  std::vector<std::string> argv = {"trash-put"};
  for (const auto& name : kAwkwardNames) {
    write_file(dir / name, name);
    argv.push_back(dir / name);
  }
  auto put = run_process(argv);
  ASSERT_EQ(put.status, 0) << put.err;
  auto items = items_from(dir.path());
  // Every name, the one with a newline included, must come back as exactly one entry for that
  // folder.
  ASSERT_EQ(items.size(), kAwkwardNames.size());
  for (const auto& item : items) {
    EXPECT_NE(std::find(kAwkwardNames.begin(), kAwkwardNames.end(), item.name), kAwkwardNames.end()) << item.name;
    EXPECT_GT(item.deleted, 0);
  }
  ASSERT_TRUE(restore_from_trash(items));
  for (const auto& name : kAwkwardNames) EXPECT_EQ(read_all(dir / name), name);
  EXPECT_TRUE(items_from(dir.path()).empty());
}

TEST(Trash, ALongNameIsShortenedInsideTheTrashOnly) {
  tessel::testing::PrivateHome home;
  TempDir dir;
  // 120 + 60 + 2 (the é in UTF-8) + 60 + 4 = 246 bytes, a legal name, but with .trashinfo appended
  // it would be 256, one past the 255-byte limit.
  const std::string name = std::string(120, 'x') + std::string(60, 'e') + "é" + std::string(60, 'y') + ".txt";
  ASSERT_LE(name.size(), 255u);
  write_file(dir / name, "long");
  ASSERT_TRUE(move_to_trash(dir / name));
  auto items = items_from(dir.path());
  ASSERT_EQ(items.size(), 1u);
  // The listing must give the full original name, not the shortened one kept inside the trash.
  EXPECT_EQ(items[0].name, name);
  ASSERT_TRUE(restore_from_trash(items));
  EXPECT_EQ(read_all(dir / name), "long");
}

TEST(Trash, RestoreRefusesTwoItemsForOnePlace) {
  tessel::testing::PrivateHome home;
  TempDir dir;
  for (int i = 0; i < 2; ++i) {
    write_file(dir / "twin", std::to_string(i));
    ASSERT_TRUE(move_to_trash(dir / "twin"));
  }
  auto items = items_from(dir.path());
  ASSERT_EQ(items.size(), 2u);
  // Both entries point at the same place, so the whole restore is refused: neither twin comes back
  // and both stay listed.
  auto refused = restore_from_trash(items);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "two items would go back to " + dir / "twin");
  EXPECT_FALSE(present(dir / "twin"));
  EXPECT_EQ(items_from(dir.path()).size(), 2u);
}

// A second file system (a loop-mounted ext4 image) has its own trash:
// .Trash-$uid, or .Trash/$uid when the volume offers a sticky .Trash.
TEST(Trash, ASecondVolumeUsesItsOwnTrash) {
  auto vol = ExtraVolume::ext4(8);
  if (!vol.ok()) GTEST_SKIP() << "cannot mount an ext4 image here";
  tessel::testing::PrivateHome home;
  const std::string uid = std::to_string(getuid());
  write_file(vol.path() + "/docs/a b.txt", "on the volume");
  ASSERT_TRUE(move_to_trash(vol.path() + "/docs/a b.txt"));
  // With no .Trash at the volume's top, the trash is .Trash-$uid there, and Path in the info is
  // relative to the volume's top.
  const std::string trash = vol.path() + "/.Trash-" + uid;
  EXPECT_EQ(read_all(trash + "/files/a b.txt"), "on the volume");
  const std::string info = read_all(trash + "/info/a b.txt.trashinfo");
  // rfind at position 0 is a prefix test: the info must start with the header and Path, whatever
  // the deletion date.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=docs/a%20b.txt\nDeletionDate=", 0), 0u) << info;
  EXPECT_FALSE(present(home.trash() + "/files/a b.txt"));
  if (have_trash_cli()) {
    auto listed = run_process({"trash-list"});
    EXPECT_NE(listed.out.find(" " + vol.path() + "/docs/a b.txt\n"), std::string::npos) << listed.out;
  }
  auto items = items_from(vol.path() + "/docs");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(restore_from_trash(items));
  EXPECT_EQ(read_all(vol.path() + "/docs/a b.txt"), "on the volume");

  if (have_trash_cli()) {
    // The reverse direction: an entry that trash-put wrote on the volume must be listed and
    // restored by us.
    write_file(vol.path() + "/docs/theirs.txt", "put by trash-put");
    ASSERT_EQ(run_process({"trash-put", vol.path() + "/docs/theirs.txt"}).status, 0);
    auto theirs = items_from(vol.path() + "/docs");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].name, "theirs.txt");
    ASSERT_TRUE(restore_from_trash(theirs));
    EXPECT_EQ(read_all(vol.path() + "/docs/theirs.txt"), "put by trash-put");
  }

  // chmod follows mkdir because the process umask can strip bits, the sticky one included, from
  // mkdir's mode.
  ASSERT_EQ(mkdir((vol.path() + "/.Trash").c_str(), 01777), 0);
  ASSERT_EQ(chmod((vol.path() + "/.Trash").c_str(), 01777), 0);
  write_file(vol.path() + "/b.txt", "b");
  ASSERT_TRUE(move_to_trash(vol.path() + "/b.txt"));
  // Once a sticky .Trash exists, the item goes to the per-user folder inside it instead of
  // .Trash-$uid.
  EXPECT_EQ(read_all(vol.path() + "/.Trash/" + uid + "/files/b.txt"), "b");
  // Only b.txt counts here, since the earlier entries were all restored.
  EXPECT_EQ(items_from(vol.path()).size(), 1u);
}

TEST(Trash, FailsWithAMessageAndKeepsTheItem) {
  tessel::testing::PrivateHome home;
  // A missing path fails with the system's message for its error; the root is refused with a
  // message of our own.
  EXPECT_EQ(move_to_trash("/no/such/thing").error(), "No such file or directory");
  EXPECT_EQ(move_to_trash("/").error(), "this item can't be trashed");
}

}  // namespace
}  // namespace tessel::platform
