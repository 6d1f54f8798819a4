/*
 * Checks that LocalFile::open opens and reads a regular file, refuses a FIFO and a folder as
 * Forbidden, reports a missing file as NotFound, and refuses a relative path or one holding a NUL.
 */
#include "shell/http/local_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support/temp_dir.h"

namespace tessel::http {
namespace {

TEST(LocalFile, OnlyRegularFilesAreOpened) {
  testing::TempDir dir;
  std::string file = dir.path() + "/a.txt";
  std::ofstream(file) << "hello";
  std::string fifo = dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  auto ok = LocalFile::open(file);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 5u);
  char buf[8] = {};
  // Asking for 8 bytes at offset 1 of a 5-byte file yields only the 4 that remain; buf stays
  // NUL-terminated from its zero initialisation.
  EXPECT_EQ(ok->read_at(1, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "ello");

  // A FIFO with no writer would block a plain open forever.
  auto pipe = LocalFile::open(fifo);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().kind, FileRefusal::Forbidden);
  auto folder = LocalFile::open(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, FileRefusal::Forbidden);
  auto missing = LocalFile::open(dir.path() + "/none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FileRefusal::NotFound);
  EXPECT_FALSE(LocalFile::open("relative.txt"));
  // The explicit length keeps the NUL inside the string; without it the path would end at
  // '/tmp/a'.
  EXPECT_FALSE(LocalFile::open(std::string("/tmp/a\0b", 8)));
}

}  // namespace
}  // namespace tessel::http
