#include "core/walk/tree_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "test_support/deep_tree.h"
#include "test_support/open_handles.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::open_handles;

TEST(TreeWalk, KeepsAtMostTenFoldersOpenAndVisitsEverything) {
  testing::TempDir dir;
  // Twenty-five levels, each with three files and the next level, so some
  // folders must be read ahead and closed.
  std::string path = dir.path();
  std::set<std::string> want;
  for (int level = 0; level < 25; ++level) {
    for (int f = 0; f < 3; ++f) {
      testing::write_file(path + "/f" + std::to_string(f), "");
      want.insert(path + "/f" + std::to_string(f));
    }
    path += "/d";
    testing::make_dir(path);
    want.insert(path);
  }
  const size_t before = open_handles();
  size_t most = 0;
  std::set<std::string> seen;
  walk_tree(dir.path(), Recurse::Yes, [&](const WalkItem& item) {
    most = std::max(most, open_handles() - before);
    seen.insert(item.path);
    return Visit::Continue;
  });
  EXPECT_EQ(seen, want);
  // The listing of /proc/self/fd itself holds one handle while it counts.
  EXPECT_LE(most, kMaxOpenFolders + 1);
  EXPECT_GE(most, kMaxOpenFolders);  // the walk did reach the limit
  EXPECT_EQ(open_handles(), before);
}

// Forty levels of 200-letter names: the deepest paths are twice as long as
// the system takes, and each level's side folder and files may come after
// the deep folder, so the walk must open closed folders again on its way up.
TEST(TreeWalk, ReachesEveryEntryBelowTheLongestPathWithinTheHandleLimit) {
  testing::TempDir dir;
  testing::make_dir(dir / "deep");
  auto tree = testing::make_deep_tree(dir / "deep", 40, 200);
  const size_t before = open_handles();
  size_t most = 0, files = 0, folders = 0, by_handle = 0, deepest = 0;
  walk_tree(dir / "deep", Recurse::Yes, [&](const WalkItem& item) {
    most = std::max(most, open_handles() - before);
    (item.is_folder() ? folders : files) += 1;
    if (item.dir != nullptr && item.info(platform::FollowLinks::No)) ++by_handle;
    deepest = std::max(deepest, item.depth);
    return Visit::Continue;
  });
  EXPECT_EQ(files, tree.files);
  EXPECT_EQ(folders, tree.dirs);
  EXPECT_EQ(by_handle, tree.files + tree.dirs);  // every entry's attributes could be read
  EXPECT_EQ(deepest, 41u);
  EXPECT_LE(most, kMaxOpenFolders + 1);
  EXPECT_EQ(open_handles(), before);
  testing::remove_deep_tree(dir / "deep");
}

TEST(TreeWalk, ReportsTheFileSystemOfEachFolder) {
  testing::TempDir dir;
  testing::write_file(dir / "a/b/c.txt", "");
  struct stat st;
  ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
  walk_tree(dir.path(), Recurse::Yes, [&](const WalkItem& item) {
    EXPECT_EQ(item.device, st.st_dev) << item.path;
    EXPECT_FALSE(item.is_mount_point()) << item.path;
    return Visit::Continue;
  });
  // /proc is mounted on /, a folder on another file system than its parent.
  if (access("/proc/self", F_OK) != 0) GTEST_SKIP();
  bool proc_is_mount = false;
  walk_tree("/", Recurse::No, [&](const WalkItem& item) {
    if (item.name == "proc") proc_is_mount = item.is_mount_point();
    return Visit::Continue;
  });
  EXPECT_TRUE(proc_is_mount);
}

TEST(TreeWalk, NeverEntersPseudoFileSystemsAndStopsWhenAsked) {
  size_t visited = 0;
  walk_tree("/proc", Recurse::Yes, [&](const WalkItem&) {
    ++visited;
    return Visit::Continue;
  });
  EXPECT_EQ(visited, 0u);

  testing::TempDir dir;
  for (int i = 0; i < 5; ++i) testing::write_file(dir / ("sub/" + std::to_string(i)), "");
  visited = 0;
  walk_tree(dir.path(), Recurse::Yes, [&](const WalkItem&) { return ++visited == 3 ? Visit::Stop : Visit::Continue; });
  EXPECT_EQ(visited, 3u);
  visited = 0;
  walk_tree(dir.path(), Recurse::No, [&](const WalkItem&) { return ++visited, Visit::Continue; });
  EXPECT_EQ(visited, 1u);
}

// Each folder the visitor entered is done after everything below it, the
// root last; a folder left out or a missing root says so.
TEST(TreeWalk, TellsWhenEachEnteredFolderIsDone) {
  testing::TempDir dir;
  testing::write_file(dir / "a/x", "");
  testing::write_file(dir / "a/b/y", "");
  testing::write_file(dir / "skipped/z", "");
  std::vector<std::string> events;
  WalkHooks hooks;
  hooks.visit = [&](const WalkItem& item) {
    events.push_back("visit " + item.path.substr(dir.path().size()));
    return item.name == "skipped" ? Visit::SkipBelow : Visit::Continue;
  };
  hooks.done = [&](const FolderDone& f) {
    EXPECT_EQ(f.error, nullptr);
    EXPECT_NE(f.dir, nullptr);
    events.push_back("done " + f.path.substr(dir.path().size()) + " at " + std::to_string(f.depth));
    return Visit::Continue;
  };
  walk_tree(dir.path(), Recurse::Yes, hooks);
  auto at = [&](const std::string& event) {
    auto it = std::find(events.begin(), events.end(), event);
    EXPECT_NE(it, events.end()) << event;
    return it - events.begin();
  };
  EXPECT_EQ(events.size(), 8u);  // five visits, three folders done
  EXPECT_LT(at("visit /a/x"), at("done /a at 1"));
  EXPECT_LT(at("done /a/b at 2"), at("done /a at 1"));
  EXPECT_LT(at("visit /a/b/y"), at("done /a/b at 2"));
  EXPECT_EQ(at("done  at 0"), static_cast<long>(events.size()) - 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "done /skipped at 1"), 0);

  size_t missing = 0;
  hooks.done = [&](const FolderDone& f) {
    EXPECT_NE(f.error, nullptr);
    EXPECT_EQ(f.depth, 0u);
    ++missing;
    return Visit::Continue;
  };
  walk_tree(dir / "nope", Recurse::Yes, hooks);
  EXPECT_EQ(missing, 1u);
}

}  // namespace
}  // namespace tessel
