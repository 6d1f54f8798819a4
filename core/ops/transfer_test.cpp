/*
 * Tests the file operations on real files in a temporary folder: copy_item keeps bytes, mode and
 * modification time, copies a link as the file it points to, and refuses existing targets, special
 * files and links to folders. Other tests cover cancelling in the middle of a copy and remove_path
 * deleting links themselves. On tmpfs volumes they also check a full disk, a move across file
 * systems and undoing both, and skip themselves when the mount can't be made.
 */
#include "core/ops/transfer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/ops/file_jobs.h"
#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"

namespace tessel {
namespace {

using testing::ExtraVolume;
using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// A cancel flag for JobProgress that starts false; the cancel test sets it from inside a progress
// report.
std::shared_ptr<std::atomic<bool>> flag() { return std::make_shared<std::atomic<bool>>(false); }

// A file of `bytes` with varying content, written without holding it all.
void write_sized(const std::string& path, uint64_t bytes) {
  // One 1 MiB block is filled once and written as often as needed, so a file of any size costs
  // only this much memory; the last write is cut to what is left.
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (uint64_t left = bytes; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    ASSERT_EQ(write(fd, block.data(), n), static_cast<ssize_t>(n));
    left -= n;
  }
  close(fd);
}

TEST(CopyItem, KeepsBytesModeAndTimesAndNeverReplaces) {
  TempDir dir;
  write_file(dir / "src/small.txt", "hello");
  write_sized(dir / "src/big.bin", 9 << 20);
  ASSERT_EQ(chmod((dir / "src/small.txt").c_str(), 0640), 0);
  // The first timespec is the access time and the second the modification time; the checks below
  // look only at the seconds of the latter.
  struct timespec times[2] = {{1000, 0}, {1234567, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src/big.bin").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src/small.txt").c_str(), times, 0), 0);
  // The link is relative, so it resolves to src/small.txt; the copy must be a regular file holding
  // that file's bytes, not a link.
  ASSERT_EQ(symlink("small.txt", (dir / "src/link").c_str()), 0);

  JobProgress progress = JobProgress::silent();
  ASSERT_TRUE(copy_item(dir / "src", dir / "out/copy", progress));
  EXPECT_EQ(read_all(dir / "out/copy/small.txt"), "hello");
  EXPECT_EQ(read_all(dir / "out/copy/big.bin"), read_all(dir / "src/big.bin"));
  EXPECT_EQ(read_all(dir / "out/copy/link"), "hello");  // the file the link points to
  struct stat st;
  ASSERT_EQ(lstat((dir / "out/copy/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(stat((dir / "out/copy/small.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567);
  ASSERT_EQ(stat((dir / "out/copy/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567);
  // Progress counts bytes written: 9 MiB of big.bin, 5 for small.txt and 5 more for the link
  // copied as that same file, so 9 << 20 plus 10.
  EXPECT_EQ(progress.done(), (9u << 20) + 10);

  // A target that is already there is never overwritten.
  write_file(dir / "taken.txt", "mine");
  auto again = copy_item(dir / "src/small.txt", dir / "taken.txt", progress);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), dir / "taken.txt" + " already exists.");
  EXPECT_EQ(read_all(dir / "taken.txt"), "mine");
}

TEST(CopyItem, AFileThatClaimsToBeEmptyIsReadToTheEnd) {
  TempDir dir;
  JobProgress progress = JobProgress::silent();
  // Files under /proc report a size of zero yet have content, so a copy that trusted the size
  // would be empty; finding a line of the status text shows the copy read to the end.
  ASSERT_TRUE(copy_item("/proc/self/status", dir / "status", progress));
  EXPECT_NE(read_all(dir / "status").find("Name:"), std::string::npos);
  write_file(dir / "empty", "");
  ASSERT_TRUE(copy_item(dir / "empty", dir / "empty copy", progress));
  EXPECT_EQ(read_all(dir / "empty copy"), "");
}

TEST(CopyItem, RefusesSpecialFilesAndFolderLinksWithoutOpeningThem) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("pipe", (dir / "to-pipe").c_str()), 0);
  testing::make_dir(dir / "folder");
  ASSERT_EQ(symlink("folder", (dir / "to-folder").c_str()), 0);
  JobProgress progress = JobProgress::silent();
  // Reading the FIFO would block this test forever.
  for (auto name : {"pipe", "to-pipe"}) {
    // The FIFO and the link to it get the same refusal, and no target is left behind.
    auto r = copy_item(dir / name, dir / (std::string(name) + ".copy"), progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), dir / name + " is a pipe, socket or device, which Tessel doesn't copy.");
    EXPECT_FALSE(present(dir / (std::string(name) + ".copy")));
  }
  auto r = copy_item(dir / "to-folder", dir / "x", progress);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), dir / "to-folder" + " is a link to a folder, which Tessel doesn't copy.");
  auto gone = copy_item(dir / "missing", dir / "y", progress);
  // A missing source has a message of its own.
  EXPECT_EQ(gone.error(), dir / "missing" + " isn't there anymore.");
}

TEST(CopyItem, CancelBetweenBlocksRemovesThePartialFile) {
  TempDir dir;
  write_sized(dir / "big.bin", 64 << 20);
  auto cancel = flag();
  uint64_t reports = 0;
  JobProgress progress(
      [&](uint64_t, uint64_t, const std::string&) {
        ++reports;
        cancel->store(true);
      },
      64 << 20, cancel);
  // The first report goes out at once; cancelling from it stops the copy at
  // the next block.
  auto r = copy_item(dir / "big.bin", dir / "copy.bin", progress);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cancelled");
  // The partial target is removed and done stays below the total, which shows the copy stopped
  // early instead of finishing and then failing.
  EXPECT_FALSE(present(dir / "copy.bin"));
  EXPECT_GE(reports, 1u);
  EXPECT_LT(progress.done(), 64u << 20);
}

TEST(RemovePath, NeverFollowsLinks) {
  TempDir dir;
  write_file(dir / "keep/precious.txt", "x");
  write_file(dir / "doomed/sub/file", "y");
  // One link sits inside the folder being removed and one is removed directly; both point at keep,
  // whose file must survive.
  ASSERT_EQ(symlink((dir / "keep").c_str(), (dir / "doomed/sub/link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "keep").c_str(), (dir / "top-link").c_str()), 0);
  ASSERT_TRUE(remove_path(dir / "doomed"));
  ASSERT_TRUE(remove_path(dir / "top-link"));
  EXPECT_FALSE(present(dir / "doomed"));
  EXPECT_FALSE(present(dir / "top-link"));
  EXPECT_EQ(read_all(dir / "keep/precious.txt"), "x");
  // Removing a path that is already gone counts as a failure.
  EXPECT_FALSE(remove_path(dir / "doomed"));
}

// A full disk, for real: a tmpfs too small for the copy. Small files go in
// one go and leave nothing behind; a big file's partial target stays and is
// listed as made (so undo removes it); the source is always intact.
TEST(CopyItem, FullFileSystem) {
  auto small = ExtraVolume::tmpfs("1m");
  auto medium = ExtraVolume::tmpfs("10m");
  // The 2 MiB file can't fit in the 1m volume, and the 16 MiB file can't fit in the 10m one.
  if (!small.ok() || !medium.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  testing::PrivateHome home;
  TempDir dir;
  write_sized(dir / "two-mib.bin", 2 << 20);
  write_sized(dir / "big.bin", 16 << 20);
  const std::string want = read_all(dir / "big.bin");

  JobProgress progress = JobProgress::silent();
  bool made = true;
  auto r = copy_item(dir / "two-mib.bin", small.path() + "/two-mib.bin", progress, &made);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), small.path() + "/two-mib.bin: No space left on device (os error 28)");
  // For a single file that didn't fit, made comes back false and the target is gone, so an undo
  // has nothing to remove.
  EXPECT_FALSE(made);
  EXPECT_FALSE(present(small.path() + "/two-mib.bin"));

  auto [record, error] = copy_all({dir / "big.bin"}, medium.path(), ConflictPolicy::KeepBoth, progress);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, medium.path() + "/big.bin: No space left on device (os error 28)");
  // created holds exactly the partial target, and that is what lets undo_record remove it below.
  ASSERT_EQ(record.created, std::vector<std::string>{medium.path() + "/big.bin"});
  EXPECT_EQ(read_all(dir / "big.bin"), want);
  EXPECT_EQ(*undo_record(record), "Removed 1 copy");
  EXPECT_FALSE(present(medium.path() + "/big.bin"));
}

// Across file systems a move is a copy and a removal; when the removal is
// refused both copies stay, and undo brings a finished move back.
TEST(MoveItem, AcrossFileSystems) {
  auto vol = ExtraVolume::tmpfs("64m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  testing::PrivateHome home;
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  write_file(dir / "tree/sub/b.txt", "bb");

  JobProgress progress = JobProgress::silent();
  auto result = move_job({dir / "tree"}, vol.path(), ConflictPolicy::KeepBoth, progress);
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_FALSE(present(dir / "tree"));
  EXPECT_EQ(read_all(vol.path() + "/tree/sub/b.txt"), "bb");
  // Progress counts bytes: 1 for a.txt plus 2 for sub/b.txt makes 3.
  EXPECT_EQ(progress.done(), 3u);
  EXPECT_EQ(*undo_record(*result.record), "Moved 1 item back");
  EXPECT_EQ(read_all(dir / "tree/sub/b.txt"), "bb");
  EXPECT_FALSE(present(vol.path() + "/tree"));

  // A source that cannot be removed (root may remove anything, so its folder
  // is made a read-only bind mount): the copy stays, and so does the source.
  testing::make_dir(dir / "ro");
  write_file(dir / "ro/keep.txt", "k");
  if (mount((dir / "ro").c_str(), (dir / "ro").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, (dir / "ro").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    GTEST_SKIP() << "cannot make a read-only bind mount here";
  }
  auto refused = move_item(dir / "ro/keep.txt", vol.path() + "/keep.txt", progress);
  // The mount is detached before any assertion runs, so a failing check can't leave it in place.
  umount2((dir / "ro").c_str(), MNT_DETACH);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), dir / "ro/keep.txt" + ": Read-only file system (os error 30)");
  EXPECT_EQ(read_all(dir / "ro/keep.txt"), "k");
  // The copy on the volume was made before the removal failed and is kept, so the file now exists
  // in both places.
  EXPECT_EQ(read_all(vol.path() + "/keep.txt"), "k");
}

}  // namespace
}  // namespace tessel
