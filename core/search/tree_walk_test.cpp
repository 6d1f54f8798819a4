#include "core/search/tree_walk.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <set>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

size_t open_handles() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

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

}  // namespace
}  // namespace tessel
