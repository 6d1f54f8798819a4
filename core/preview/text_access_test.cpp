/*
 * Tests the preview's file access against real files in a temporary directory. It covers read_text
 * on odd heads and the messages its failures give, read_hex's 1 MiB cap and its empty reads past
 * the end, and write_text's encodings. It also checks that write_text keeps the mode, symbolic
 * links and hard links, and leaves the old content whole on a read-only file or a full disk. The
 * full-disk test mounts a 64 KiB tmpfs and is skipped where mounting is not allowed.
 */
#include "core/preview/text_access.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using namespace std::string_literals;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

TEST(ReadText, EdgeCasesOfTheHead) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    uint64_t max;
    std::string text;
    std::string encoding;
    bool truncated;
    bool binary;
  };
  // "max 0" expects truncated because 0 of 5 bytes were read. "cut inside a character" stops after
  // two bytes of a three-byte character, and that partial character decodes to U+FFFD. The lone E9
  // in "stray E9" is not valid UTF-8, so the head is read as Windows-1252 and comes back
  // re-encoded as UTF-8.
  const Case cases[] = {
      {"empty", "", 100, "", "UTF-8", false, false},
      {"only a UTF-8 mark", "\xEF\xBB\xBF", 100, "", "UTF-8 (BOM)", false, false},
      {"only FF FE", "\xFF\xFE", 100, "", "UTF-16 LE", false, false},
      {"max 0", "hello", 0, "", "UTF-8", true, false},
      {"cut inside a character", "ab\xE2\x82\xAC", 4, "ab\xEF\xBF\xBD", "UTF-8", true, false},
      {"binary", "\x01\x02\0\x03"s, 100, "", "binary", false, true},
      {"stray E9", "caf\xE9 au lait", 100, "caf\xC3\xA9 au lait", "Windows-1252", false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, so no case reads another's content.
    std::string path = dir / ("f" + std::to_string(n++));
    write_file(path, c.content);
    auto head = read_text(path, c.max);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->text, c.text);
    EXPECT_EQ(head->encoding, c.encoding);
    EXPECT_EQ(head->truncated, c.truncated);
    EXPECT_EQ(head->binary, c.binary);
    // size is the file's whole length even when max cuts the read short.
    EXPECT_EQ(head->size, c.content.size());
  }
}

TEST(ReadText, FailuresAreMessages) {
  TempDir dir;
  auto missing = read_text(dir / "gone.txt", 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), dir / "gone.txt" + " isn't there anymore.");
  auto folder = read_text(dir.path(), 10);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer, so this call would hang if read_text opened it.
  auto fifo = read_text(dir / "pipe", 10);  // must not block
  ASSERT_FALSE(fifo);
  EXPECT_NE(fifo.error().find("special files"), std::string::npos);
}

TEST(ReadHex, CapsAtOneMebibyteAndPastTheEndIsEmpty) {
  TempDir dir;
  std::string big(1536 * 1024, 'x');
  // The 'y' is the last byte of the first MiB, so bytes.back() shows the cap cut at exactly
  // 1048576.
  big[1024 * 1024 - 1] = 'y';
  write_file(dir / "big", big);
  auto chunk = read_hex(dir / "big", 0, 5000000);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->bytes.size(), 1048576u);
  EXPECT_EQ(chunk->bytes.back(), 'y');
  EXPECT_EQ(chunk->size, big.size());
  // A two-byte window across that boundary gives 'y' and then the first 'x' after it.
  auto window = read_hex(dir / "big", 1024 * 1024 - 1, 2);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->offset, 1024u * 1024 - 1);
  EXPECT_EQ(window->bytes, "yx");
  // 1 GiB lies far past the 1.5 MiB file. This is not an error: the bytes are empty and size is
  // still the full length.
  auto past = read_hex(dir / "big", 1u << 30, 10);
  ASSERT_TRUE(past);
  EXPECT_TRUE(past->bytes.empty());
  EXPECT_EQ(past->size, big.size());
  auto missing = read_hex(dir / "nope", 0, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), dir / "nope" + " isn't there anymore.");
}

TEST(WriteText, EncodesByLabelAndKeepsTheMode) {
  TempDir dir;
  std::string path = dir / "notes.txt";
  write_file(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // After the FF FE mark, the two UTF-8 bytes of é become the single unit E9 00, and CR LF stay as
  // written.
  ASSERT_TRUE(write_text(path, "h\xC3\xA9\r\n", "UTF-16 LE"));
  EXPECT_EQ(read_all(path), "\xFF\xFEh\0\xE9\0\r\0\n\0"s);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // UTF-16 BE is not one of the labels that keep their encoding, so it is written as plain UTF-8
  // with no mark.
  ASSERT_TRUE(write_text(path, "x", "UTF-16 BE"));
  EXPECT_EQ(read_all(path), "x");
  ASSERT_TRUE(write_text(path, "y", "UTF-8 (BOM)"));
  EXPECT_EQ(read_all(path), "\xEF\xBB\xBFy");
  // A round trip through read_text.
  auto back = read_text(path, 100);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->encoding, "UTF-8 (BOM)");
  EXPECT_EQ(back->text, "y");
  // No temporary file is left beside it.
  int entries = 0;
  for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it) {
    ++entries;
  }
  // Only the file itself remains after the three saves.
  EXPECT_EQ(entries, 1);
}

TEST(WriteText, CreatesNewFilesButNotFolders) {
  TempDir dir;
  ASSERT_TRUE(write_text(dir / "new.txt", "fresh", "UTF-8"));
  EXPECT_EQ(read_all(dir / "new.txt"), "fresh");
  auto missing = write_text(dir / "no/such/folder.txt", "x", "UTF-8");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), dir / "no/such/folder.txt" + " isn't there anymore.");
}

TEST(WriteText, LinksAndHardLinksAreWrittenThrough) {
  TempDir dir;
  write_file(dir / "target.txt", "old");
  ASSERT_EQ(symlink("target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(link((dir / "target.txt").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_TRUE(write_text(dir / "link.txt", "via link", "UTF-8"));
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
  // The link must stay a link. The new content reaches its target, and the hard link sees it too
  // because all three names share one file.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_all(dir / "hard.txt"), "via link");
  // The 8-byte content shrinks to 5 bytes, and target.txt must read exactly "short", with no old
  // tail left.
  ASSERT_TRUE(write_text(dir / "hard.txt", "short", "UTF-8"));
  EXPECT_EQ(read_all(dir / "target.txt"), "short");
}

TEST(WriteText, AReadOnlyFileIsRefusedAndKept) {
  TempDir dir;
  write_file(dir / "locked.txt", "keep");
  ASSERT_EQ(chmod((dir / "locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink("locked.txt", (dir / "link.txt").c_str()), 0);
  // The file and a link to it are both refused, and the message names the path as given.
  for (const std::string name : {"locked.txt", "link.txt"}) {
    auto written = write_text(dir / name, "new", "UTF-8");
    ASSERT_FALSE(written) << name;
    // The access message (its first word comes from the platform's words).
    EXPECT_NE(written.error().find(" won't let Tessel open " + (dir / name) + ". It may need administrator rights."),
              std::string::npos)
        << written.error();
  }
  // The content and the 0444 mode must both be unchanged.
  EXPECT_EQ(read_all(dir / "locked.txt"), "keep");
  struct stat st;
  ASSERT_EQ(stat((dir / "locked.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(WriteText, AFullDiskLeavesTheOldContent) {
  TempDir dir;
  std::string mnt = dir / "small";
  testing::make_dir(mnt);
  // Mounting needs privileges; without them the test is skipped rather than failed.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::string path;
    // MNT_DETACH unmounts lazily, so cleanup still succeeds if something holds a file there.
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mnt};
  // Two 20 KiB files fill part of the 64 KiB tmpfs, and a 200 KiB replacement cannot fit beside
  // them.
  std::string old(20 * 1024, 'o');
  write_file(mnt + "/doc.txt", old);
  write_file(mnt + "/link-target.txt", old);
  ASSERT_EQ(symlink("link-target.txt", (mnt + "/link.txt").c_str()), 0);
  std::string huge(200 * 1024, 'n');
  auto replaced = write_text(mnt + "/doc.txt", huge, "UTF-8");
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().find("No space left on device"), std::string::npos) << replaced.error();
  EXPECT_EQ(read_all(mnt + "/doc.txt"), old);
  // Written in place through the link: the space is reserved before a byte
  // of the old content is touched.
  auto in_place = write_text(mnt + "/link.txt", huge, "UTF-8");
  ASSERT_FALSE(in_place);
  EXPECT_EQ(read_all(mnt + "/link-target.txt"), old);
  int leftovers = 0;
  for (auto it = std::filesystem::directory_iterator(mnt); it != std::filesystem::directory_iterator(); ++it) {
    ++leftovers;
  }
  // The three entries are the two files and the link, so neither failed save left anything behind.
  EXPECT_EQ(leftovers, 3);
}

}  // namespace
}  // namespace tessel
