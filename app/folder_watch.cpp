/*
 * Keeps the union of every client's watched paths in step with the system watcher and turns its
 * notifications into throttled "folder" events. set adds and drops watches under the mutex, and
 * the first successful set creates the watcher and the thread running run. run waits on the
 * watcher, records each change per path with note, takes due batches with take_due, then sends
 * them outside the lock, since reading changed children may take time. paths_of_ maps a watch id
 * back to the paths it serves; add_watch, drop_watch and note change it together with folders_.
 */
#include "app/folder_watch.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "app/records.h"
#include "core/watch/folder_changes.h"
#include "platform/fs.h"

namespace tessel {

using platform::WatchChangeKind;

FolderWatch::FolderWatch(EventHub& events) : events_(events) {}

// stop_ is set before the wake so that run, woken from its wait, sees it and exits, and the join
// finishes before the members it uses are destroyed.
FolderWatch::~FolderWatch() {
  stop_ = true;
  if (watcher_) watcher_->wake();
  if (thread_.joinable()) thread_.join();
}

size_t FolderWatch::watched() const {
  std::lock_guard lock(mutex_);
  // Paths whose watch ended keep id 0 until sent or dropped, so they are not counted.
  return std::count_if(folders_.begin(), folders_.end(), [](const auto& f) { return f.second.id != 0; });
}

// Node info is read before the watch is set; a path that can't be looked at counts as a folder,
// not a file.
bool FolderWatch::add_watch(const std::string& path, Watched& w) {
  auto info = platform::node_info(path, platform::FollowLinks::Yes);
  auto set = watcher_->add(path);
  if (!set) return false;
  w.id = set->id;
  w.complete = set->complete;
  w.file = info && info->type != platform::NodeType::Folder;
  // paths_of_ lets note find, from a change's watch id, every path that change concerns.
  paths_of_[w.id].push_back(path);
  return true;
}

void FolderWatch::drop_watch(const std::string& path, Watched& w) {
  if (w.id == 0) return;
  auto it = paths_of_.find(w.id);
  if (it != paths_of_.end()) {
    std::erase(it->second, path);
    if (it->second.empty()) paths_of_.erase(it);
  }
  watcher_->remove(w.id);
  w.id = 0;
}

std::vector<std::string> FolderWatch::set(const std::string& client, const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  if (!watcher_) {
    auto made = platform::Watcher::create();
    // Without a watcher every path is answered as not fully watched, so each client checks its
    // folders itself.
    if (!made) return paths;  // no watching at all: every folder is looked at by its client
    watcher_ = std::move(made).value();
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      watcher_.reset();
      return paths;
    }
  }
  // Erasing the client and appending it again moves it to the back, so client_order_ runs from the
  // oldest set to the newest.
  std::erase(client_order_, client);
  if (paths.empty()) clients_.erase(client);
  else {
    clients_[client] = paths;
    client_order_.push_back(client);
  }
  // With kMaxClients 16, a seventeenth client's set drops the client that set longest ago, and its
  // paths leave the wanted set below.
  while (client_order_.size() > kMaxClients) {
    clients_.erase(client_order_.front());
    client_order_.pop_front();
  }
  std::set<std::string> wanted;
  for (const auto& [_, list] : clients_) wanted.insert(list.begin(), list.end());
  // Only watches that no client wants any more are removed; a path another client still shows
  // keeps its watch.
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    drop_watch(it->first, it->second);
    it = folders_.erase(it);
  }
  std::vector<std::string> fallback;
  for (const auto& path : paths) {
    // Only this client's paths are added or retried here, so the answer lists only its own paths.
    auto [it, added] = folders_.try_emplace(path);
    Watched& w = it->second;
    // A folder whose watch ended (it went, or could not be set again) is
    // tried afresh: the client asks for it again.
    if ((added || w.id == 0) && !add_watch(path, w)) {
      folders_.erase(it);
      fallback.push_back(path);
      continue;
    }
    // An incomplete watch is kept, but its path is also answered so that the client checks it too.
    if (!w.complete) fallback.push_back(path);
  }
  return fallback;
}

void FolderWatch::touch(Watched& w, Clock::time_point now) {
  // first marks the start of a batch; later changes don't move it, so kSettle counts from the
  // first change.
  if (!w.pending()) w.first = now;
}

void FolderWatch::note(const platform::WatchChange& change, Clock::time_point now) {
  // An overflow loses changes for unknown paths, so every watched path gets a reload.
  if (change.kind == WatchChangeKind::Overflow) {
    for (auto& [_, w] : folders_) {
      touch(w, now);
      w.reload = true;
    }
    return;
  }
  auto it = paths_of_.find(change.watch);
  // Changes from a watch already dropped are ignored.
  if (it == paths_of_.end()) return;
  if (change.kind == WatchChangeKind::Gone) {
    // The system ended the watch; whether the path still names something
    // is looked at when the batch goes out.
    for (const auto& path : it->second) {
      Watched& w = folders_[path];
      touch(w, now);
      w.check_gone = true;
      w.id = 0;
    }
    paths_of_.erase(it);
    return;
  }
  for (const auto& path : it->second) {
    Watched& w = folders_[path];
    touch(w, now);
    if (w.file) {
      w.reload = true;
      continue;
    }
    if (change.name.empty()) continue;  // the folder's own attributes
    // Once a reload is due the names would not be read, so none are collected.
    if (w.reload) continue;
    w.touched.insert(change.name);
    if (change.kind == WatchChangeKind::Renamed) w.touched.insert(change.to_name);
    // Past kMaxNames the names give way to a reload.
    if (w.touched.size() > kMaxNames) {
      w.touched.clear();
      w.reload = true;
    }
  }
}

std::vector<FolderWatch::Batch> FolderWatch::take_due(Clock::time_point now, int& timeout_ms) {
  std::vector<Batch> due;
  auto next = Clock::time_point::max();
  for (auto& [path, w] : folders_) {
    if (!w.pending()) continue;
    // Due at the later of first + 30 ms and last + 100 ms: after an event sent at t, a change at t
    // + 10 goes out at t + 100; a lone change after a quiet spell goes out 30 ms after it.
    const auto at = std::max(w.first + kSettle, w.last + kGap);
    if (at > now) {
      next = std::min(next, at);
      continue;
    }
    Batch b{path, w.file, w.reload, w.check_gone, {}};
    // A reload carries no names.
    if (!w.reload) b.names.assign(w.touched.begin(), w.touched.end());
    w.touched.clear();
    w.reload = false;
    w.check_gone = false;
    w.last = now;
    due.push_back(std::move(b));
  }
  // -1 waits without a timeout when nothing is pending; otherwise the wait ends in time for the
  // soonest batch, rounded up so it doesn't end early.
  if (next == Clock::time_point::max()) timeout_ms = -1;
  else timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
  return due;
}

void FolderWatch::send(Batch& b) {
  const std::vector<Entry> no_entries;
  const std::vector<std::string> no_paths;
  auto emit = [&](const FolderEvent& e) { events_.emit("folder", to_json(e)); };
  if (b.check_gone) {
    // The watched item went; something may stand in its place already (an
    // archive saved by renaming a new file over it, a folder put back).
    bool back = false;
    bool watching = false;
    {
      std::lock_guard lock(mutex_);
      auto it = folders_.find(b.path);
      if (it == folders_.end()) return;  // no longer wanted
      auto info = platform::node_info(b.path, platform::FollowLinks::Yes);
      // It counts as back only if it is the same kind: a folder for a folder watch, a non-folder
      // for a file watch.
      back = info && (info->type == platform::NodeType::Folder) == !it->second.file;
      // The watch is set again under the lock; if that fails, the event's last flag is set.
      if (back) watching = add_watch(b.path, it->second);
    }
    if (!back) {
      emit({b.path, no_entries, no_paths, false, true, false});
      return;
    }
    emit({b.path, no_entries, no_paths, true, false, !watching});
    return;
  }
  // Archive files and lost changes both ask for a whole reload.
  if (b.reload || b.file) {
    emit({b.path, no_entries, no_paths, true, false, false});
    return;
  }
  if (b.names.empty()) return;
  auto read = read_folder_changes(b.path, b.names);
  // When the children can't be read, the event falls back to a reload.
  if (!read) {
    emit({b.path, no_entries, no_paths, true, false, false});
    return;
  }
  if (read->gone) {
    emit({b.path, no_entries, no_paths, false, true, false});
    return;
  }
  emit({b.path, read->changed, read->removed, false, false, false});
}

void FolderWatch::run() {
  int timeout_ms = -1;
  while (!stop_) {
    // timeout_ms comes from the last take_due, so pending batches are looked at again once they
    // are due.
    auto changes = watcher_->wait(timeout_ms);
    // Checked again so that a wake from the destructor ends the loop without handling the changes.
    if (stop_) break;
    std::vector<Batch> due;
    {
      std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      for (const auto& c : changes) note(c, now);
      due = take_due(now, timeout_ms);
    }
    // Sent without the lock, so set and note can go on while children are read; send takes the
    // lock itself where it touches the maps.
    for (auto& b : due) {
      send(b);
      // The gap counts from the event's leaving, however long it took to read.
      std::lock_guard lock(mutex_);
      if (auto it = folders_.find(b.path); it != folders_.end()) it->second.last = Clock::now();
    }
  }
}

}  // namespace tessel
