/*
 * Checks checksums on small files with known digests, on a file big enough to be split over two
 * threads against the system's md5sum and sha*sum tools, and on paths that can't be hashed.
 */
#include "core/measure/checksums.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Checksums, KnownValues) {
  TempDir dir;
  write_file(dir / "empty", "");
  write_file(dir / "nine", "123456789");
  write_file(dir / "small-crc", "x31");  // CRC-32 001685f0 needs its leading zeros

  auto empty = checksums(dir / "empty");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->md5, "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(empty->sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(empty->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(empty->sha512,
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
            "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
  // Even for an empty file the CRC-32 of zero is written out as all eight digits.
  EXPECT_EQ(empty->crc32, "00000000");
  EXPECT_EQ(empty->size, 0u);

  auto nine = checksums(dir / "nine");
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->crc32, "cbf43926");
  EXPECT_EQ(nine->md5, "25f9e794323b453885f5181f1b624d0b");
  EXPECT_EQ(nine->size, 9u);
  EXPECT_EQ(checksums(dir / "small-crc")->crc32, "001685f0");
}

// Large enough for the two-thread path, with a last piece shorter than the buffer.
TEST(Checksums, TwoThreadPathAgreesWithTheSystemTools) {
  TempDir dir;
  // Five full buffers plus 12345 bytes is above the four-buffer threshold and gives six pieces,
  // the last one short. On a single core the same data goes through the one-thread path.
  std::string data(5 * kChecksumBuffer + 12345, '\0');
  // The bytes vary along the file, so a piece hashed from the wrong one of the two buffers would
  // change the digests.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  write_file(dir / "big.bin", data);
  auto sums = checksums(dir / "big.bin");
  ASSERT_TRUE(sums);
  EXPECT_EQ(sums->size, data.size());
  auto tool = [&](const std::string& name) {
    auto r = testing::run_process({"/usr/bin/" + name, dir / "big.bin"});
    // Each tool prints the digest, then a space and the file name.
    return r.out.substr(0, r.out.find(' '));
  };
  EXPECT_EQ(sums->md5, tool("md5sum"));
  EXPECT_EQ(sums->sha1, tool("sha1sum"));
  EXPECT_EQ(sums->sha256, tool("sha256sum"));
  EXPECT_EQ(sums->sha512, tool("sha512sum"));
}

TEST(Checksums, FailuresAreMessages) {
  TempDir dir;
  testing::make_dir(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // A missing file gets its own sentence. A folder fails on open with the system's text and errno
  // 21.
  EXPECT_EQ(checksums(dir / "gone").error(), dir / "gone" + " isn't there anymore.");
  EXPECT_EQ(checksums(dir / "folder").error(), dir / "folder" + ": Is a directory (os error 21)");
  EXPECT_EQ(checksums(dir / "fifo").error(), dir / "fifo" + ": Tessel doesn't open special files such as pipes and devices");  // never opened: no hang
}

}  // namespace
}  // namespace tessel
