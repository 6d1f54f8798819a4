/*
 * Drives a real inotify Watcher over temporary folders and checks the changes it reports for
 * writes, creates and deletes, renames, the watched item going, repeated adds and the watch limit,
 * queue overflow and wake. Changes arrive asynchronously, so each test makes its changes first,
 * then collects wait() results through gather until a predicate sees what it needs or the time
 * runs out. It then looks for a change by watch id, kind and optionally name with has.
 */
#include "platform/watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "test_support/temp_dir.h"

namespace tessel::platform {
namespace {

using tessel::testing::make_dir;
using tessel::testing::TempDir;
using tessel::testing::write_file;

// Waits until `enough` says the changes gathered so far are enough (or 5 s
// pass), so a slow machine only makes the test slower.
std::vector<WatchChange> gather(Watcher& w, const std::function<bool(const std::vector<WatchChange>&)>& enough) {
  std::vector<WatchChange> all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The predicate is checked before the first wait, and each wait returns within 100 ms, so the
  // deadline is looked at at least that often.
  while (!enough(all) && std::chrono::steady_clock::now() < end) {
    for (auto& c : w.wait(100)) all.push_back(std::move(c));
  }
  return all;
}

// An empty `name` matches any name, so has cannot require an empty one; a test that needs that
// checks the name itself.
bool has(const std::vector<WatchChange>& all, WatchId id, WatchChangeKind kind, const std::string& name = "") {
  for (const auto& c : all)
    if (c.watch == id && c.kind == kind && (name.empty() || c.name == name)) return true;
  return false;
}

std::unique_ptr<Watcher> make_watcher() {
  auto w = Watcher::create();
  EXPECT_TRUE(w.ok());
  return std::move(*w);
}

TEST(Watcher, ReportsCreateWriteAndDelete) {
  TempDir tmp;
  auto w = make_watcher();
  auto set = w->add(tmp.path());
  ASSERT_TRUE(set.ok());
  // The temporary folder is expected on a local file system, so the set must report complete.
  EXPECT_TRUE(set->complete);
  write_file(tmp / "a.txt", "x");
  make_dir(tmp / "sub");
  std::remove((tmp / "a.txt").c_str());
  auto all = gather(*w, [&](const auto& got) { return has(got, set->id, WatchChangeKind::Removed, "a.txt"); });
  EXPECT_TRUE(has(all, set->id, WatchChangeKind::Changed, "a.txt"));
  EXPECT_TRUE(has(all, set->id, WatchChangeKind::Changed, "sub"));
  EXPECT_TRUE(has(all, set->id, WatchChangeKind::Removed, "a.txt"));
}

TEST(Watcher, PairsARenameInsideAFolderAndSplitsOneAcrossFolders) {
  TempDir tmp;
  make_dir(tmp / "left");
  make_dir(tmp / "right");
  write_file(tmp / "left/a", "1");
  write_file(tmp / "left/b", "2");
  auto w = make_watcher();
  const WatchId left = w->add(tmp / "left")->id;
  const WatchId right = w->add(tmp / "right")->id;
  ASSERT_NE(left, right);
  ASSERT_EQ(::rename((tmp / "left/a").c_str(), (tmp / "left/a2").c_str()), 0);
  ASSERT_EQ(::rename((tmp / "left/b").c_str(), (tmp / "right/b").c_str()), 0);
  // b's arrival in right comes from the last change made, so waiting for it also covers the rename
  // in left.
  auto all = gather(*w, [&](const auto& got) { return has(got, right, WatchChangeKind::Changed, "b"); });
  bool renamed = false;
  for (const auto& c : all)
    if (c.watch == left && c.kind == WatchChangeKind::Renamed && c.name == "a" && c.to_name == "a2") renamed = true;
  EXPECT_TRUE(renamed);
  // Paired halves become one Renamed, so no Removed of a may appear; b's halves carry different
  // watches and stay apart, as a Removed and a Changed.
  EXPECT_FALSE(has(all, left, WatchChangeKind::Removed, "a"));
  EXPECT_TRUE(has(all, left, WatchChangeKind::Removed, "b"));
  EXPECT_TRUE(has(all, right, WatchChangeKind::Changed, "b"));
}

TEST(Watcher, TheWatchedItemGoing) {
  struct Case {
    const char* name;
    bool folder;
    bool moved;
  };
  const Case kCases[] = {{"folder deleted", true, false}, {"folder moved away", true, true}, {"file deleted", false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string item = tmp / "item";
    if (c.folder) make_dir(item);
    else write_file(item, "zip");
    auto w = make_watcher();
    const WatchId id = w->add(item)->id;
    if (c.moved) ASSERT_EQ(::rename(item.c_str(), (tmp / "elsewhere").c_str()), 0);
    else std::filesystem::remove(item);
    auto all = gather(*w, [&](const auto& got) { return has(got, id, WatchChangeKind::Gone); });
    EXPECT_TRUE(has(all, id, WatchChangeKind::Gone));
    // Whether the item was deleted or moved, its watch must be gone from the map once Gone is
    // reported.
    EXPECT_EQ(w->size(), 0u);
  }
}

TEST(Watcher, AFileWatchReportsItsOwnWrites) {
  TempDir tmp;
  write_file(tmp / "a.zip", "1");
  auto w = make_watcher();
  const WatchId id = w->add(tmp / "a.zip")->id;
  write_file(tmp / "a.zip", "22");
  auto all = gather(*w, [&](const auto& got) { return has(got, id, WatchChangeKind::Changed); });
  ASSERT_TRUE(has(all, id, WatchChangeKind::Changed));
  // A watch on a file gets no name in its changes, so the first change gathered has an empty name.
  EXPECT_EQ(all.front().name, "");
}

TEST(Watcher, CountsAddsOfOneItemAndRefusesPastTheLimit) {
  TempDir tmp;
  for (const char* n : {"a", "b", "c"}) make_dir(tmp / n);
  auto w = make_watcher();
  // The limit is process-wide, so it is reset to 0 (no limit) before any assertion can end the
  // test early.
  set_watch_limit_for_tests(2);
  const auto a1 = w->add(tmp / "a");
  const auto a2 = w->add(tmp / "a");
  const auto b = w->add(tmp / "b");
  const auto c = w->add(tmp / "c");
  set_watch_limit_for_tests(0);
  ASSERT_TRUE(a1.ok() && a2.ok() && b.ok());
  // Adding a twice yields one descriptor counted twice, which does not count against the limit; c
  // would be a third watch, past 2, and is refused.
  EXPECT_EQ(a1->id, a2->id);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().why, WatchRefusal::Limit);
  EXPECT_EQ(w->size(), 2u);
  w->remove(a1->id);
  EXPECT_EQ(w->size(), 2u);
  // Only the second remove of a, which brings its count to zero, ends the watch.
  w->remove(a2->id);
  EXPECT_EQ(w->size(), 1u);
  const auto missing = w->add(tmp / "none");
  ASSERT_FALSE(missing.ok());
  // A path that does not exist fails for a reason other than the limit.
  EXPECT_EQ(missing.error().why, WatchRefusal::Other);
}

TEST(Watcher, ReportsAnOverflowOfTheSystemQueue) {
  TempDir tmp;
  auto w = make_watcher();
  const WatchId id = w->add(tmp.path())->id;
  // Each file makes three changes (created, written, closed); nothing is read
  // meanwhile, so the queue (16,384 by default) runs over.
  int queued = 16384;
  if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%d", &queued) != 1) queued = 16384;
    std::fclose(f);
  }
  if (queued > 100000) GTEST_SKIP() << "the system's queue is too long to run over here";
  // With the default 16,384, 16384 / 3 + 100 = 5,561 files make about 16,683 changes, enough to
  // run over.
  for (int i = 0; i < queued / 3 + 100; ++i) write_file(tmp / ("f" + std::to_string(i)), "x");
  auto all = gather(*w, [&](const auto& got) { return has(got, 0, WatchChangeKind::Overflow); });
  EXPECT_TRUE(has(all, 0, WatchChangeKind::Overflow));
  EXPECT_EQ(w->size(), 1u) << "the watch goes on after an overflow";
  (void)id;
}

TEST(Watcher, WakeEndsAWait) {
  auto w = make_watcher();
  w->wake();
  // The pending wake makes wait(-1) return at once, with no changes, instead of blocking.
  EXPECT_TRUE(w->wait(-1).empty());
}

}  // namespace
}  // namespace tessel::platform
