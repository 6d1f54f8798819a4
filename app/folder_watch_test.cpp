/*
 * Checks that FolderWatch reports file changes on an EventHub as "folder" events that are enough
 * to keep a listing current. A Mirror subscribes to the hub and lists each folder once from disk.
 * It then applies every event's removed and changed names, relisting on reload and clearing on
 * gone, and records each event with its arrival time. Tests change real files and wait until the
 * mirror matches a fresh listing. Further tests cover burst batching, the watched folder
 * vanishing, archive files, the watch limit, separate client sets, tmpfs, and the "watch" command
 * through Backend.
 */
#include "app/folder_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "app/backend.h"
#include "app/json_read.h"
#include "core/entries/entry.h"
#include "platform/watcher.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::TempDir;
using testing::write_file;
using Clock = std::chrono::steady_clock;

// Each name with its size: a write shows as well as a new name.
using Shown = std::map<std::string, uint64_t>;

// Hidden entries count too. A listing that fails, such as for a folder that is gone, gives an
// empty map, which is what a mirror cleared by a gone event holds.
Shown names_on_disk(const std::string& folder) {
  Shown names;
  auto list = list_dir(folder, ShowHidden::Yes);
  if (list)
    for (const auto& e : *list) names[e.name] = e.size;
  return names;
}

// What a page would show: each watched folder's names as listed once, then
// kept up by the events alone. Every event is also kept, with its time.
class Mirror {
 public:
  explicit Mirror(EventHub& hub) : hub_(hub) {
    // The callback runs on whichever thread the hub emits from. Only the "folder" channel is
    // applied, and the destructor unsubscribes so the callback cannot outlive this object.
    token_ = hub_.subscribe([this](std::string_view channel, const std::string& payload) {
      if (channel == "folder") take(payload);
    });
  }
  ~Mirror() { hub_.unsubscribe(token_); }

  // Each test calls this after watch.set, so no change can fall between this listing and the first
  // event.
  void list(const std::string& folder) {
    std::lock_guard lock(mutex_);
    shown_[folder] = names_on_disk(folder);
  }

  // Waits (10 s at most) until `done` holds.
  bool wait_for(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    // The predicate runs under the lock and is checked again on each notify from take. The result
    // is false only if the predicate still fails when the 10 seconds run out.
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
  }
  // Waits until the folder shown is the folder on disk.
  bool follows(const std::string& folder) {
    // Relists the disk on every wake, so this returns as soon as the event that completes the
    // picture has been applied.
    return wait_for([&] { return shown_[folder] == names_on_disk(folder); });
  }

  // The counts are the removed and changed entries of one event. The flags are copied from the
  // payload, and the time is stamped on receipt so batch spacing can be checked.
  struct Seen {
    std::string folder;
    size_t changed = 0;
    size_t removed = 0;
    bool reload = false;
    bool gone = false;
    bool fallback = false;
    Clock::time_point at;
  };
  std::vector<Seen> events(const std::string& folder) {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (const auto& s : seen_)
      if (s.folder == folder) out.push_back(s);
    return out;
  }
  Shown shown(const std::string& folder) {
    std::lock_guard lock(mutex_);
    return shown_[folder];
  }

 private:
  // Parses before taking the lock. If parsing fails, the ASSERT returns from take and the event is
  // not recorded.
  void take(const std::string& payload) {
    rapidjson::Document doc;
    ASSERT_TRUE(parse_json(payload, doc).ok());
    Seen s;
    s.folder = doc["folder"].GetString();
    s.reload = doc["reload"].GetBool();
    s.gone = doc["gone"].GetBool();
    s.fallback = doc["fallback"].GetBool();
    s.at = Clock::now();
    std::lock_guard lock(mutex_);
    auto& names = shown_[s.folder];
    // Removals are applied before changes, so a rename inside the folder, sent as the old path
    // removed and the new name changed, ends with only the new name.
    for (const auto& p : doc["removed"].GetArray()) {
      const std::string path = p.GetString();
      // Removed entries are full paths and the key is what follows the last '/'. For example,
      // "/t/w/a.txt" becomes "a.txt"; with no '/', rfind gives npos, npos + 1 wraps to 0, and the
      // whole string is used.
      names.erase(path.substr(path.rfind('/') + 1));
      ++s.removed;
    }
    for (const auto& e : doc["changed"].GetArray()) {
      // Each changed entry must carry both its full path and its bare name, with the path equal to
      // the folder plus "/" plus the name.
      EXPECT_EQ(std::string(e["path"].GetString()), s.folder + "/" + e["name"].GetString());
      names[e["name"].GetString()] = e["size"].GetUint64();
      ++s.changed;
    }
    // A reload replaces whatever the per-name updates built. A gone event then clears even that,
    // so gone wins when both flags are set.
    if (s.reload) names = names_on_disk(s.folder);
    if (s.gone) names.clear();
    seen_.push_back(s);
    // Notifying after the event is recorded lets waiters see both the new names and the new event.
    changed_.notify_all();
  }

  EventHub& hub_;
  uint64_t token_ = 0;
  // Recursive: a condition waited for may look at the events.
  std::recursive_mutex mutex_;
  // condition_variable_any is needed because std::condition_variable waits only on
  // std::unique_lock<std::mutex>.
  std::condition_variable_any changed_;
  std::map<std::string, Shown> shown_;
  std::vector<Seen> seen_;
};

// ASSERT inside a void helper fails the test but returns only from the helper.
void rename_path(const std::string& from, const std::string& to) { ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0); }

TEST(FolderWatch, EachKindOfChangeReachesTheFolderShown) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> act;
  };
  const Case kCases[] = {
      {"created", [](const TempDir& t) { write_file(t / "w/new.txt", "1"); make_dir(t / "w/newdir"); }},
      {"written", [](const TempDir& t) { write_file(t / "w/a.txt", "longer now"); }},
      {"renamed inside", [](const TempDir& t) { rename_path(t / "w/a.txt", t / "w/b.txt"); }},
      {"moved out", [](const TempDir& t) { rename_path(t / "w/a.txt", t / "other/a.txt"); }},
      {"moved in", [](const TempDir& t) { rename_path(t / "other/o.txt", t / "w/o.txt"); }},
      {"deleted", [](const TempDir& t) { std::filesystem::remove(t / "w/a.txt"); }},
      {"created and deleted at once", [](const TempDir& t) {
         // The file is made and removed before any batch can report it. The final listing must
         // still end with only "kept" added.
         write_file(t / "w/tmp", "x");
         std::filesystem::remove(t / "w/tmp");
         write_file(t / "w/kept", "x");
       }},
  };
  // Each case gets a fresh directory, hub, mirror and watch, so events from one case cannot reach
  // another.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    write_file(tmp / "w/a.txt", "1");
    write_file(tmp / "other/o.txt", "2");
    EventHub hub;
    Mirror mirror(hub);
    // Declared after the mirror, so the watch is destroyed first and stops emitting before the
    // mirror unsubscribes.
    FolderWatch watch(hub);
    // An empty result means no folder fell back.
    EXPECT_TRUE(watch.set("page", {tmp / "w"}).empty());
    mirror.list(tmp / "w");
    const auto before = mirror.shown(tmp / "w");
    c.act(tmp);
    // Guards against an action that leaves the listing unchanged, which would let follows pass at
    // once.
    ASSERT_NE(names_on_disk(tmp / "w"), before);
    EXPECT_TRUE(mirror.follows(tmp / "w"));
    // Ordinary changes must arrive as per-name updates, never as a reload or gone.
    for (const auto& e : mirror.events(tmp / "w")) EXPECT_FALSE(e.reload || e.gone);
  }
}

TEST(FolderWatch, ARenameInsideIsOneEventAndAMoveAcrossReachesBothFolders) {
  TempDir tmp;
  write_file(tmp / "left/a", "1");
  write_file(tmp / "left/b", "2");
  make_dir(tmp / "right");
  EventHub hub;
  Mirror mirror(hub);
  FolderWatch watch(hub);
  watch.set("page", {tmp / "left", tmp / "right"});
  mirror.list(tmp / "left");
  mirror.list(tmp / "right");
  rename_path(tmp / "left/a", tmp / "left/a2");
  ASSERT_TRUE(mirror.follows(tmp / "left"));
  auto events = mirror.events(tmp / "left");
  // A rename within one folder must come as a single event holding one removal and one change.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].removed, 1u);
  EXPECT_EQ(events[0].changed, 1u);
  // A move from left to right must update both mirrors.
  rename_path(tmp / "left/b", tmp / "right/b");
  EXPECT_TRUE(mirror.follows(tmp / "left"));
  EXPECT_TRUE(mirror.follows(tmp / "right"));
}

TEST(FolderWatch, ABurstComesInAFewBatchesAndEndsExact) {
  TempDir tmp;
  make_dir(tmp / "w");
  for (int i = 0; i < 500; ++i) write_file(tmp / ("w/old" + std::to_string(i)), "");
  EventHub hub;
  Mirror mirror(hub);
  FolderWatch watch(hub);
  watch.set("page", {tmp / "w"});
  mirror.list(tmp / "w");
  const auto start = Clock::now();
  // 20000 creates followed by 500 deletes, timed so the allowed event count can be derived.
  for (int i = 0; i < 20000; ++i) write_file(tmp / ("w/f" + std::to_string(i)), "x");
  for (int i = 0; i < 500; ++i) std::filesystem::remove(tmp / ("w/old" + std::to_string(i)));
  const auto took = Clock::now() - start;
  ASSERT_TRUE(mirror.follows(tmp / "w"));
  EXPECT_EQ(mirror.shown(tmp / "w").size(), 20000u);
  const auto events = mirror.events(tmp / "w");
  // At most one event per 100 ms while the burst lasted, and one more after.
  const auto slots = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 100 + 3;
  EXPECT_LE(static_cast<long>(events.size()), slots);
  // Events must be at least 90 ms apart, a little under the 100 ms spacing to allow for timer
  // slack.
  for (size_t i = 1; i < events.size(); ++i)
    EXPECT_GE(events[i].at - events[i - 1].at, std::chrono::milliseconds(90)) << "event " << i;
}

TEST(FolderWatch, TheFolderItselfGoing) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> act;
    bool gone;
  };
  const Case kCases[] = {
      {"deleted", [](const std::string& p) { std::filesystem::remove_all(p); }, true},
      {"moved away", [](const std::string& p) { rename_path(p, p + ".old"); }, true},
      {"put back at once", [](const std::string& p) {
         rename_path(p, p + ".old");
         make_dir(p);
       }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    write_file(tmp / "w/a", "1");
    EventHub hub;
    Mirror mirror(hub);
    FolderWatch watch(hub);
    watch.set("page", {tmp / "w"});
    mirror.list(tmp / "w");
    c.act(tmp / "w");
    // Waits for the first event that gives up on per-name updates, either gone or reload.
    ASSERT_TRUE(mirror.wait_for([&] {
      for (const auto& e : mirror.events(tmp / "w"))
        if (e.gone || e.reload) return true;
      return false;
    }));
    const auto last = mirror.events(tmp / "w").back();
    // Deletion and moving away end in gone. A folder replaced at once ends in a reload instead.
    EXPECT_EQ(last.gone, c.gone);
    if (!c.gone) {
      // Watched again: a file made in the new folder arrives.
      write_file(tmp / "w/later", "");
      EXPECT_TRUE(mirror.follows(tmp / "w"));
    }
  }
}

TEST(FolderWatch, AnArchiveFileReloadsWhenWrittenOrReplacedAndGoesWhenDeleted) {
  TempDir tmp;
  write_file(tmp / "a.zip", "1");
  EventHub hub;
  Mirror mirror(hub);
  FolderWatch watch(hub);
  // Watches a single file rather than a folder, and its events are keyed by that file's path.
  watch.set("page", {tmp / "a.zip"});
  auto count = [&](bool gone) {
    size_t n = 0;
    for (const auto& e : mirror.events(tmp / "a.zip")) n += gone ? e.gone : e.reload;
    return n;
  };
  write_file(tmp / "a.zip", "22");
  ASSERT_TRUE(mirror.wait_for([&] { return count(false) >= 1; }));
  // Captured so the replacement below must add a reload of its own.
  const size_t after_write = count(false);
  write_file(tmp / "new.zip", "333");
  rename_path(tmp / "new.zip", tmp / "a.zip");
  ASSERT_TRUE(mirror.wait_for([&] { return count(false) > after_write; }));
  // Replacing the file by rename must not count as the file going.
  EXPECT_EQ(count(true), 0u);
  std::filesystem::remove(tmp / "a.zip");
  // Deletion must give exactly one gone event.
  EXPECT_TRUE(mirror.wait_for([&] { return count(true) == 1; }));
}

TEST(FolderWatch, PastTheWatchLimitAFolderFallsBack) {
  TempDir tmp;
  for (const char* n : {"a", "b", "c"}) make_dir(tmp / n);
  EventHub hub;
  FolderWatch watch(hub);
  // With room for two watches, the third folder in the set is returned as falling back.
  platform::set_watch_limit_for_tests(2);
  const auto fallback = watch.set("page", {tmp / "a", tmp / "b", tmp / "c"});
  EXPECT_EQ(fallback, std::vector<std::string>{tmp / "c"});
  // A client showing fewer folders frees room for the next.
  EXPECT_TRUE(watch.set("page", {tmp / "c"}).empty());
  platform::set_watch_limit_for_tests(0);
  // After the limit is set to 0, a path that doesn't exist comes back in the fallback list.
  EXPECT_EQ(watch.set("page", {tmp / "missing"}), std::vector<std::string>{tmp / "missing"});
}

TEST(FolderWatch, EachClientKeepsItsOwnSet) {
  TempDir tmp;
  make_dir(tmp / "a");
  make_dir(tmp / "b");
  EventHub hub;
  Mirror mirror(hub);
  FolderWatch watch(hub);
  watch.set("one", {tmp / "a"});
  watch.set("two", {tmp / "a", tmp / "b"});
  // The folder "a" is shared by both clients and counts once, so the total is 2 and not 3.
  EXPECT_EQ(watch.watched(), 2u);
  watch.set("two", {});
  EXPECT_EQ(watch.watched(), 1u);
  mirror.list(tmp / "a");
  write_file(tmp / "a/x", "");
  // Client "one" still holds "a", so its events keep arriving after "two" clears its set.
  EXPECT_TRUE(mirror.follows(tmp / "a"));
  watch.set("one", {});
  EXPECT_EQ(watch.watched(), 0u);
}

// A file system in memory, as /dev/shm is: changes arrive as on a disk.
TEST(FolderWatch, FollowsAFolderOnTmpfs) {
  if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "/dev/shm is not writable here";
  // mkdtemp replaces the XXXXXX in place, which is why the name is a writable array.
  char name[] = "/dev/shm/tessel-watch-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  EventHub hub;
  Mirror mirror(hub);
  {
    // The inner scope ends the watch before the folder is removed.
    FolderWatch watch(hub);
    EXPECT_TRUE(watch.set("page", {dir}).empty());
    mirror.list(dir);
    write_file(dir + "/a", "1");
    rename_path(dir + "/a", dir + "/b");
    EXPECT_TRUE(mirror.follows(dir));
  }
  std::filesystem::remove_all(dir);
}

TEST(FolderWatch, TheWatchCommandAnswersWhatFallsBackAndEventsReachSubscribers) {
  TempDir tmp;
  make_dir(tmp / "w");
  Backend b({});
  b.start();
  Mirror mirror(b.events());
  auto call = [&](const std::string& args) {
    std::promise<Reply> p;
    auto f = p.get_future();
    // The callback holds p by reference. That is safe because f.get() blocks until the value is
    // set.
    b.invoke("watch", args, [&p](Reply r) { p.set_value(std::move(r)); });
    return f.get();
  };
  // One folder that exists and one that doesn't. The reply is a JSON array of the paths that fall
  // back.
  Reply ok = call("{\"client\":\"c\",\"paths\":[\"" + tmp / "w" + "\",\"" + tmp / "none" + "\"]}");
  ASSERT_TRUE(ok.ok) << ok.value;
  EXPECT_EQ(ok.value, "[\"" + tmp / "none" + "\"]");
  mirror.list(tmp / "w");
  write_file(tmp / "w/x", "");
  EXPECT_TRUE(mirror.follows(tmp / "w"));
  // A relative path makes the whole call fail.
  Reply relative = call("{\"client\":\"c\",\"paths\":[\"w\"]}");
  EXPECT_FALSE(relative.ok);
  Reply empty = call("{\"client\":\"\",\"paths\":[]}");
  EXPECT_FALSE(empty.ok);
  std::string many = "{\"client\":\"c\",\"paths\":[";
  // Builds 257 paths, one past the limit named in the message below.
  for (int i = 0; i < 257; ++i) many += (i ? ",\"" : "\"") + tmp / "w" + "\"";
  Reply too_many = call(many + "]}");
  EXPECT_FALSE(too_many.ok);
  EXPECT_EQ(too_many.value, "Tessel watches at most 256 folders for one caller.");
}

}  // namespace
}  // namespace tessel
