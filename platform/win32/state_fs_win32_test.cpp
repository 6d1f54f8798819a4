// The state records' lock and durable replace on a real Windows file system.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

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

TEST(Win32StateFs, ASecondTakerOfTheLockWaitsForTheFirstToLetGo) {
  WinTempDir t;
  // The lock file and its missing folders are made on the first take.
  const std::string path = t / "state\\deeper\\history.lock";
  std::optional<StateLock> first;
  {
    auto taken = StateLock::take(path);
    ASSERT_TRUE(taken) << taken.error().text;
    first.emplace(std::move(*taken));
  }
  std::atomic<bool> second_taken{false};
  std::thread second([&] {
    auto taken = StateLock::take(path);
    ASSERT_TRUE(taken) << taken.error().text;
    second_taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(second_taken.load());
  first.reset();
  second.join();
  EXPECT_TRUE(second_taken.load());
  // Released again with the second holder: a third take answers at once.
  EXPECT_TRUE(StateLock::take(path));
}

TEST(Win32StateFs, TheLockRefusesAFolderInTheLockFilesPlace) {
  WinTempDir t;
  ASSERT_TRUE(make_folder_at(t / "history.lock"));
  EXPECT_FALSE(StateLock::take(t / "history.lock"));
}

TEST(Win32StateFs, ReplaceDurablePutsTheNewFileInTheOldOnesPlace) {
  WinTempDir t;
  ASSERT_TRUE(make_file(t / "history.json", "old"));
  ASSERT_TRUE(make_file(t / "history.json.new", "new"));
  auto replaced = replace_durable(t / "history.json.new", t / "history.json");
  ASSERT_TRUE(replaced) << replaced.error().text;
  EXPECT_EQ(contents(t / "history.json"), "new");
  EXPECT_FALSE(node_info(t / "history.json.new", FollowLinks::No));
  // Nothing to move: the error is the system's, and the target stays.
  auto missing = replace_durable(t / "gone.new", t / "history.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(contents(t / "history.json"), "new");
}

}  // namespace
}  // namespace tessel::platform
