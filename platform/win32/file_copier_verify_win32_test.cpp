// A verified copy read back from the disk on a real Windows file system.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/fs.h"
#include "platform/state_fs.h"
#include "platform/win32/win32_fixture.h"

namespace tessel::platform {
namespace {

using win32::testing::make_file;
using win32::testing::make_folder_at;
using win32::testing::WinTempDir;

std::string contents(const std::string& path) {
  auto bytes = read_small_file(path);
  return bytes ? *bytes : "<" + bytes.error().text + ">";
}

// Copies `source` to `to\copy.bin` with a tap, reads the copy back, and
// answers what the tap saw and what the read-back saw.
struct Verified {
  std::string tapped, read;
};

Verified verified_copy(const WinTempDir& t, const std::string& source) {
  Verified out;
  auto to = DirHandle::open(t / "to", FollowLinks::Yes);
  EXPECT_TRUE(to);
  if (!to) return out;
  auto copier = FileCopier::open_at(nullptr, source, **to, "copy.bin");
  EXPECT_TRUE(copier) << copier.error().error.text;
  if (!copier) return out;
  (*copier)->set_tap([&](const unsigned char* b, size_t n) { out.tapped.append(reinterpret_cast<const char*>(b), n); });
  while (true) {
    auto n = (*copier)->copy_block(1 << 20);
    EXPECT_TRUE(n);
    if (!n || *n == 0) break;
  }
  while (true) {
    // An odd ask: the read-back rounds it to whole blocks.
    auto n = (*copier)->read_back(10000, [&](const unsigned char* b, size_t c) {
      out.read.append(reinterpret_cast<const char*>(b), c);
    });
    EXPECT_TRUE(n) << n.error().error.text;
    if (!n || *n == 0) break;
  }
  auto finished = (*copier)->finish();
  EXPECT_TRUE(finished) << finished.error().error.text;
  return out;
}

TEST(Win32FileCopierVerify, TheCopyReadBackMatchesWhatTheTapSaw) {
  // Empty, shorter than a block, whole blocks, and a ragged last block.
  for (size_t size : {size_t{0}, size_t{5}, size_t{8192}, size_t{3 * 4096 + 17}}) {
    SCOPED_TRACE(size);
    WinTempDir t;
    ASSERT_TRUE(make_folder_at(t / "to"));
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    ASSERT_TRUE(make_file(t / "source.bin", bytes));
    Verified v = verified_copy(t, t / "source.bin");
    EXPECT_EQ(v.tapped, bytes);
    EXPECT_EQ(v.read, bytes);
    EXPECT_EQ(contents(t / "to\\copy.bin"), bytes);
  }
}

TEST(Win32FileCopierVerify, AByteChangedOnTheDiskShowsInTheReadBack) {
  WinTempDir t;
  ASSERT_TRUE(make_folder_at(t / "to"));
  const std::string bytes = "verified bytes";
  ASSERT_TRUE(make_file(t / "source.bin", bytes));
  FileCopier::corrupt_read_backs_for_tests(true);
  Verified v = verified_copy(t, t / "source.bin");
  FileCopier::corrupt_read_backs_for_tests(false);
  EXPECT_EQ(v.tapped, bytes);
  ASSERT_EQ(v.read.size(), bytes.size());
  EXPECT_NE(v.read[0], bytes[0]);
  EXPECT_EQ(v.read.substr(1), bytes.substr(1));
}

}  // namespace
}  // namespace tessel::platform
