// Watcher: the system's change notifications for a set of folders and
// files. One Watcher holds one system queue; watches are added and removed
// from any thread while one thread waits for what happened.
//
// A rename inside one watched folder is reported as one Renamed change
// (never split across two waits); a rename between two watched folders is a
// Removed in the one and a Changed in the other. When the system's queue
// overflowed, changes were lost: the waiter gets one Overflow and should
// read again everything it watches. A watched item that is deleted, moved
// away or unmounted reports Gone, and its watch ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tessel::platform {

using WatchId = uint64_t;

enum class WatchChangeKind {
  Changed,   // `name` was created, written, its attributes changed or moved in
  Removed,   // `name` was deleted or moved out
  Renamed,   // `name` became `to_name` in the same folder
  Overflow,  // changes were lost (every watch); `watch` is 0
  Gone,      // the watched item itself was deleted, moved or unmounted
};

struct WatchChange {
  WatchId watch = 0;
  WatchChangeKind kind = WatchChangeKind::Changed;
  std::string name;     // the child's name (the system's bytes); empty for the item itself
  std::string to_name;  // Renamed only
};

// Why a watch could not be set. Limit: the system's (or the test hook's)
// count of watches is used up. Other: anything else (refused, not found).
enum class WatchRefusal { Limit, Other };

struct WatchFailure {
  WatchRefusal why = WatchRefusal::Other;
  SysError error;
};

// A watch that was set. `complete` is false on file systems whose changes
// made elsewhere are not reported (network and user-space file systems):
// changes made through this machine arrive, others must be looked for.
struct WatchSet {
  WatchId id = 0;
  bool complete = true;
};

class Watcher {
 public:
  // A watcher with its own system queue; fails when the system has none to give.
  static SysResult<std::unique_ptr<Watcher>> create();
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Watches the folder or file at `path` (a link is followed). The same
  // item added twice answers the same id and needs two removes.
  Result<WatchSet, WatchFailure> add(const std::string& path);
  // Ends one add of the watch; unknown ids are ignored.
  void remove(WatchId id);

  // Waits up to `timeout_ms` (negative: without end) for changes and
  // answers those that came, in order; empty after the time ran out or
  // after wake(). Only one thread waits at a time.
  std::vector<WatchChange> wait(int timeout_ms);
  // Ends a wait under way (or the next one) at once.
  void wake();

  // The number of distinct items watched now.
  size_t size() const;

 private:
  struct Impl;
  explicit Watcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Tests: at most `limit` distinct items watched per Watcher from now on, as
// if the system's limit were that low (0 restores the system's own).
void set_watch_limit_for_tests(size_t limit);

}  // namespace tessel::platform
