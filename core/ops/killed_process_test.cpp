// The real `tessel rpc` killed with SIGKILL part-way through an operation:
// what it leaves must never pass for the user's data, and nothing of the
// user's may be lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::ExtraVolume;
using testing::present;
using testing::RpcChild;
using testing::TempDir;

std::string q(const std::string& s) { return "\"" + s + "\""; }

void write_pattern(const std::string& path, uint64_t bytes) {
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13 + 5);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (uint64_t left = bytes; left > 0; left -= block.size()) {
    ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  }
  close(fd);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  return out;
}

// A move across file systems killed while it copies: nothing appears under
// the final name (before, a part of the file did), and the source is whole.
TEST(KilledProcess, MoveAcrossFileSystemsLeavesNoPartialFile) {
  auto vol = ExtraVolume::tmpfs("512m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  testing::PrivateHome home;
  TempDir dir;
  const uint64_t size = 300ull << 20;
  write_pattern(dir / "big.bin", size);

  RpcChild rpc;
  ASSERT_TRUE(rpc.ok());
  rpc.send(R"({"id":1,"cmd":"queue_job","args":{"spec":{"kind":"move","sources":[)" + q(dir / "big.bin") +
           R"(],"dest":)" + q(vol.path()) + "}}}");
  bool copying = false;
  while (auto line = rpc.line()) {
    // The first progress event with bytes done: the copy is under way.
    if (line->find(R"("state":"running")") != std::string::npos && line->find(R"("done":0,)") == std::string::npos) {
      copying = true;
      break;
    }
  }
  ASSERT_TRUE(copying);
  rpc.kill9();

  EXPECT_FALSE(present(vol.path() + "/big.bin"));
  EXPECT_EQ(names_in(vol.path()), std::vector<std::string>{});
  struct stat st;
  ASSERT_EQ(stat((dir / "big.bin").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
}

size_t count_temporary(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    n += e.path().filename().string().rfind(".tessel-rename-", 0) == 0;
  }
  return n;
}

// Starts a batch rename of `count` items in `folder` (f<i> → g<i>) in a
// real `tessel rpc` and kills it once items carry temporary names.
// Answers whether the kill came part-way.
bool kill_during_rename(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) testing::write_file(folder + "/f" + std::to_string(i), std::to_string(i));
  std::string pairs;
  for (int i = 0; i < count; ++i) {
    if (i) pairs += ",";
    pairs += "[" + q(folder + "/f" + std::to_string(i)) + ",\"g" + std::to_string(i) + "\"]";
  }
  RpcChild rpc;
  if (!rpc.ok()) return false;
  rpc.send(R"({"id":1,"cmd":"rename_many","args":{"pairs":[)" + pairs + "]}}");
  for (int tries = 0; tries < 20000; ++tries) {
    if (count_temporary(folder) > 0) {
      rpc.kill9();
      return count_temporary(folder) > 0;
    }
  }
  return false;
}

// Each item has its old name or its new one, and no temporary name is left.
void expect_whole(const std::string& folder, int count) {
  EXPECT_EQ(count_temporary(folder), 0u);
  size_t old_names = 0, new_names = 0;
  for (int i = 0; i < count; ++i) {
    old_names += present(folder + "/f" + std::to_string(i));
    new_names += present(folder + "/g" + std::to_string(i));
  }
  EXPECT_EQ(old_names + new_names, static_cast<size_t>(count));
  // One batch is rolled back or finished as a whole.
  EXPECT_TRUE(old_names == 0 || new_names == 0) << old_names << " old, " << new_names << " new";
}

// A batch rename killed part-way used to leave thousands of items under
// hidden temporary names with no record of their names. Its record lets the
// next start of Tessel put every item right.
TEST(KilledProcess, ABatchRenameIsPutRightAtTheNextStart) {
  testing::PrivateHome home;
  TempDir dir;
  testing::make_dir(dir / "many");
  ASSERT_TRUE(kill_during_rename(dir / "many", 20000)) << "the rename ended before it could be killed";
  auto next = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(next.status, 0) << next.err;
  expect_whole(dir / "many", 20000);
  EXPECT_TRUE(std::filesystem::is_empty(home.state()));
}

}  // namespace
}  // namespace tessel
