// FolderWatch: the folders (and archive files) that pages and scripts show,
// watched for changes anyone makes on disk, reported as "folder" events.
//
// Each client (a page, an rpc script) names the whole set it shows; the
// watched set is the union of every client's. One thread waits for the
// system's notifications and sends, per folder, at most one event every
// 100 ms holding every change since the last: the named children are read
// once when the event goes out (core/watch/folder_changes.h). When changes
// were lost (the system's queue overflowed, too many at once) the event
// asks for a reload instead; when the folder itself went it says so.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/event_hub.h"
#include "platform/watcher.h"

namespace tessel {

class FolderWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // The shortest time between two events of one folder.
  static constexpr auto kGap = std::chrono::milliseconds(100);
  // How long the first change waits for the ones that usually follow it (a
  // file created is written and closed moments later).
  static constexpr auto kSettle = std::chrono::milliseconds(30);
  // More changed names than this in one batch: reading them would cost
  // more than the page's own reload.
  static constexpr size_t kMaxNames = 50000;
  // Clients remembered; the one that set its folders longest ago goes first.
  static constexpr size_t kMaxClients = 16;

  explicit FolderWatch(EventHub& events);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Replaces the set `client` watches by `paths` (absolute, normalised; an
  // empty list ends its watching). Answers those of `paths` whose changes
  // will not all arrive: the watch could not be set (the system's limit,
  // refused, missing) or the file system reports only this machine's own
  // changes. Those the client looks at again by itself.
  std::vector<std::string> set(const std::string& client, const std::vector<std::string>& paths);

  // The number of folders and files watched now.
  size_t watched() const;

 private:
  struct Watched {
    platform::WatchId id = 0;  // 0: no watch in place (gone, or could not be set again)
    bool file = false;         // an archive: any change of it is a reload
    bool complete = true;
    std::unordered_set<std::string> touched;
    bool reload = false;
    bool check_gone = false;
    Clock::time_point first{};
    Clock::time_point last{};
    bool pending() const { return reload || check_gone || !touched.empty(); }
  };
  // One folder's batch, taken out of the map to be read and sent.
  struct Batch {
    std::string path;
    bool file = false;
    bool reload = false;
    bool check_gone = false;
    std::vector<std::string> names;
  };

  void run();
  void note(const platform::WatchChange& change, Clock::time_point now);
  void touch(Watched& w, Clock::time_point now);
  std::vector<Batch> take_due(Clock::time_point now, int& timeout_ms);
  void send(Batch& batch);
  // Under the lock: watches `path` (again); false when that failed.
  bool add_watch(const std::string& path, Watched& w);
  void drop_watch(const std::string& path, Watched& w);

  EventHub& events_;
  mutable std::mutex mutex_;
  std::unique_ptr<platform::Watcher> watcher_;
  std::map<std::string, Watched> folders_;
  std::unordered_map<platform::WatchId, std::vector<std::string>> paths_of_;
  std::map<std::string, std::vector<std::string>> clients_;
  std::deque<std::string> client_order_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tessel
