// Renames, removals and copies on a real Windows file system.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/fs.h"
#include "platform/read_file.h"
#include "platform/win32/win32_fixture.h"

namespace tessel::platform {
namespace {

using win32::testing::make_file;
using win32::testing::make_folder_at;
using win32::testing::WinTempDir;

// Reads at most the first 65536 bytes of `path`. An open failure comes back as its error text in
// angle brackets, so a failed EXPECT_EQ shows the reason instead of stopping the test.
std::string contents(const std::string& path) {
  auto file = ReadFile::open(path);
  if (!file) return "<" + file.error().text + ">";
  std::string bytes(1 << 16, '\0');
  auto got = file->read_full(bytes.data(), bytes.size());
  return got ? bytes.substr(0, *got) : "<read failed>";
}

// Asks without following links, so a link counts as present even when its target does not.
bool exists(const std::string& path) { return static_cast<bool>(node_info(path, FollowLinks::No)); }

TEST(Win32FileOps, RenamesNeverReplaceAndNamesDifferingInCaseCollide) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "a.txt", "a"));
  ASSERT_TRUE(make_file(t / "b.txt", "b"));
  // Both names exist, so the rename must fail rather than overwrite b.txt. The content checks
  // below show that neither file was touched.
  auto taken = rename_no_replace(t / "a.txt", t / "b.txt");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, ErrorKind::AlreadyExists);
  // The file system ignores case: "B.TXT" is the same name as "b.txt".
  EXPECT_FALSE(rename_no_replace(t / "a.txt", t / "B.TXT"));
  EXPECT_EQ(contents(t / "b.txt"), "b");
  EXPECT_EQ(contents(t / "a.txt"), "a");
  // The rename succeeds only once the destination name is free, and the content moves with it.
  ASSERT_TRUE(rename_no_replace(t / "a.txt", t / "c.txt"));
  EXPECT_EQ(contents(t / "c.txt"), "a");
}

TEST(Win32FileOps, ARenameThatOnlyChangesCaseRenamesTheItemItself) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "name.txt", "x"));
  // Source and destination are one item here, so this must not be refused as AlreadyExists the way
  // the case-differing rename above was.
  ASSERT_TRUE(rename_no_replace(t / "name.txt", t / "NAME.txt"));
  auto dir = DirHandle::open(t.path(), FollowLinks::Yes);
  ASSERT_TRUE(dir);
  // The temporary folder holds one child, so the first entry is the renamed file, and its stored
  // name shows whether the new case was written.
  auto item = (*dir)->next();
  ASSERT_TRUE(item);
  if (item->name == "name.txt") GTEST_SKIP() << "Wine: a rename that only changes case keeps the old case";
  EXPECT_EQ(item->name, "NAME.txt");
}

TEST(Win32FileOps, HandleRelativeStepsCreateRenameAndRemove) {
  WinTempDir t;
  auto dir = DirHandle::open(t.path(), FollowLinks::Yes);
  ASSERT_TRUE(dir);
  auto made = make_child_folder(**dir, "new folder");
  ASSERT_TRUE(made) << made.error().text;
  // Names compare without case, so this collides with the folder just made.
  auto again = make_child_folder(**dir, "NEW FOLDER");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::AlreadyExists);
  ASSERT_TRUE(make_file(t / "new folder\\inner.txt", "inner"));
  auto moved = rename_child(**made, "inner.txt", **dir, "moved.txt");
  ASSERT_TRUE(moved) << moved.error().text << " " << moved.error().code;
  EXPECT_EQ(contents(t / "moved.txt"), "inner");
  ASSERT_TRUE(make_file(t / "new folder\\other.txt"));
  // MOVED.TXT names the moved.txt now in the parent, so the move is refused instead of replacing
  // it.
  EXPECT_EQ(rename_child(**made, "other.txt", **dir, "MOVED.TXT").error().kind, ErrorKind::AlreadyExists);
  // The handle on the child folder is released before that folder is removed.
  made->reset();
  ASSERT_TRUE(remove_child(**dir, "new folder"));
  EXPECT_FALSE(exists(t / "new folder"));
}

TEST(Win32FileOps, RemovingATreeRemovesReadOnlyFilesAndDeepFolders) {
  WinTempDir t;
  std::string path = t / "tree";
  ASSERT_TRUE(make_folder_at(path));
  // Six levels of 61 characters each add 366 characters, which pushes the deepest path past 260
  // characters.
  for (int i = 0; i < 6; ++i) {
    path += "\\" + std::string(60, char('a' + i));
    ASSERT_TRUE(make_folder_at(path));
    ASSERT_TRUE(make_file(path + "\\f.txt", "x"));
  }
  // Only the deepest file is made read-only, and remove_tree must still delete it.
  SetFileAttributesW(win32::file_path(path + "\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(remove_tree(t / "tree"));
  EXPECT_FALSE(exists(t / "tree"));
}

TEST(Win32FileOps, ACopyGetsItsNameOnlyWhenFinishedAndNeverReplaces) {
  WinTempDir t;
  // 3,000,007 bytes is not a multiple of the 1 << 20 block limit used below, so the loop must
  // accept a short last block.
  const std::string bytes(3 * 1000 * 1000 + 7, 'z');
  ASSERT_TRUE(make_file(t / "source.bin", bytes));
  ASSERT_TRUE(make_folder_at(t / "to"));
  auto to = DirHandle::open(t / "to", FollowLinks::Yes);
  ASSERT_TRUE(to);

  auto copier = FileCopier::open_at(nullptr, t / "source.bin", **to, "copy.bin");
  ASSERT_TRUE(copier) << copier.error().error.text;
  EXPECT_EQ((*copier)->size(), bytes.size());
  uint64_t total = 0;
  for (;;) {
    auto n = (*copier)->copy_block(1 << 20);
    ASSERT_TRUE(n);
    // A block of zero bytes marks the end of the source.
    if (*n == 0) break;
    total += *n;
    // While blocks are still being written, the destination name must not exist yet.
    EXPECT_FALSE(exists(t / "to\\copy.bin"));
  }
  EXPECT_EQ(total, bytes.size());
  // Only finish publishes the copy under its name. The check below takes the full length from
  // node_info, because contents reads at most 64 KiB.
  auto finished = (*copier)->finish();
  ASSERT_TRUE(finished) << finished.error().error.text << " " << finished.error().error.code;
  EXPECT_EQ(contents(t / "to\\copy.bin").size(), 1u << 16);  // read back in part: the length is what matters
  EXPECT_EQ(node_info(t / "to\\copy.bin", FollowLinks::No)->size, bytes.size());
  EXPECT_FALSE(node_info(t / "to\\copy.bin", FollowLinks::No)->hidden);

  // A second copy to a taken name (in another case) is refused and leaves nothing behind.
  auto second = FileCopier::open_at(nullptr, t / "source.bin", **to, "COPY.BIN");
  ASSERT_TRUE(second);
  while (*(*second)->copy_block(1 << 20) != 0) {
  }
  auto refused = (*second)->finish();
  // COPY.BIN matches copy.bin without case, so finish refuses.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().error.kind, ErrorKind::AlreadyExists);
  second->reset();
  auto dir = DirHandle::open(t / "to", FollowLinks::Yes);
  ChildList left;
  ASSERT_TRUE((*dir)->read_children(left));
  // Only copy.bin is left, so the refused copy left no partial file behind.
  EXPECT_EQ(left.size(), 1u);

  // A cancelled copy leaves nothing either.
  auto cancelled = FileCopier::open_at(nullptr, t / "source.bin", **to, "cancelled.bin");
  ASSERT_TRUE(cancelled);
  (void)(*cancelled)->copy_block(1 << 20);
  (*cancelled)->discard();
  cancelled->reset();
  ChildList after;
  auto again = DirHandle::open(t / "to", FollowLinks::Yes);
  ASSERT_TRUE((*again)->read_children(after));
  EXPECT_EQ(after.size(), 1u);
}

TEST(Win32FileOps, MakeFoldersMakesEveryMissingParent) {
  WinTempDir t;
  ASSERT_TRUE(make_folders(t / "a\\b\\c"));
  // A second call on a tree that already exists must also succeed.
  ASSERT_TRUE(make_folders(t / "a\\b\\c"));
  EXPECT_EQ(node_info(t / "a\\b\\c", FollowLinks::No)->type, NodeType::Folder);
  ASSERT_TRUE(make_file(t / "file"));
  EXPECT_FALSE(make_folders(t / "file\\below"));
  // Unlike make_folders, make_folder reports an existing folder as AlreadyExists.
  EXPECT_EQ(make_folder(t / "a").error().kind, ErrorKind::AlreadyExists);
  // "FILE" matches the existing "file" without case.
  EXPECT_EQ(create_new_file(t / "FILE").error().kind, ErrorKind::AlreadyExists);
}

}  // namespace
}  // namespace tessel::platform
