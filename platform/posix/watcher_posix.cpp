// Watcher over inotify. One inotify queue per Watcher, an eventfd to end a
// wait, and a map of the watch descriptors handed out with their counts
// (inotify answers the same descriptor when one item is added twice).

#include "platform/watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tessel::platform {

namespace {

std::atomic<size_t> test_limit{0};

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose changes made on another machine (or behind the user-space
// daemon) never reach inotify: the watch only sees what this machine did.
bool notifies_everything(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return true;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x6969:       // NFS
    case 0x517B:       // SMB
    case 0xFE534D42:   // SMB2
    case 0xFF534D42:   // CIFS
    case 0x65735546:   // FUSE (sshfs and the like)
    case 0x01021997:   // 9P
    case 0x5346414F:   // AFS
    case 0x00C36400:   // Ceph
    case 0x73757245:   // Coda
    case 0x47504653:   // GPFS
    case 0x013111A8:   // IBRIX
    case 0x19830326:   // FhGFS
    case 0x0BD00BD0:   // Lustre
      return false;
    default:
      return true;
  }
}

// One inotify record, copied out of the read buffer.
struct Raw {
  int wd;
  uint32_t mask;
  uint32_t cookie;
  std::string name;
};

}  // namespace

struct Watcher::Impl {
  int queue = -1;
  int waker = -1;
  mutable std::mutex mutex;
  struct Watch {
    size_t refs = 0;
  };
  std::unordered_map<int, Watch> watches;

  ~Impl() {
    if (queue >= 0) close(queue);
    if (waker >= 0) close(waker);
  }

  // Reads what the queue holds now (it is non-blocking).
  void read_into(std::vector<Raw>& out) const {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(queue, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        Raw raw{e->wd, e->mask, e->cookie, {}};
        if (e->len > 0) raw.name.assign(e->name, strnlen(e->name, e->len));
        out.push_back(std::move(raw));
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

  bool waits_for_partner(const std::vector<Raw>& raws) const {
    // A move's two halves are queued one after the other; when the first
    // is the last thing read, the second is moments away.
    return !raws.empty() && (raws.back().mask & IN_MOVED_FROM) != 0;
  }

  std::vector<WatchChange> translate(std::vector<Raw>& raws) {
    std::vector<WatchChange> out;
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < raws.size(); ++i) {
      Raw& r = raws[i];
      if (r.mask & IN_Q_OVERFLOW) {
        out.push_back({0, WatchChangeKind::Overflow, {}, {}});
        continue;
      }
      const auto known = watches.find(r.wd);
      if (r.mask & IN_IGNORED) {
        // The system ended the watch (the item went, or its file system).
        // One that was removed here is no longer in the map.
        if (known != watches.end()) {
          watches.erase(known);
          out.push_back({static_cast<WatchId>(r.wd), WatchChangeKind::Gone, {}, {}});
        }
        continue;
      }
      if (known == watches.end()) continue;
      const auto id = static_cast<WatchId>(r.wd);
      if (r.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // A moved item keeps its watch in the system; its path no longer
        // names it, so the watch ends here.
        watches.erase(known);
        inotify_rm_watch(queue, r.wd);
        out.push_back({id, WatchChangeKind::Gone, {}, {}});
        continue;
      }
      if (r.mask & IN_MOVED_FROM) {
        size_t pair = i + 1;
        while (pair < raws.size() && !((raws[pair].mask & IN_MOVED_TO) && raws[pair].cookie == r.cookie)) ++pair;
        if (pair < raws.size() && raws[pair].wd == r.wd) {
          out.push_back({id, WatchChangeKind::Renamed, std::move(r.name), std::move(raws[pair].name)});
          raws[pair].mask = 0;  // taken
          continue;
        }
        out.push_back({id, WatchChangeKind::Removed, std::move(r.name), {}});
        continue;
      }
      if (r.mask & IN_DELETE) {
        out.push_back({id, WatchChangeKind::Removed, std::move(r.name), {}});
        continue;
      }
      if (r.mask & (IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) {
        out.push_back({id, WatchChangeKind::Changed, std::move(r.name), {}});
      }
    }
    return out;
  }
};

Watcher::Watcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Watcher::~Watcher() = default;

SysResult<std::unique_ptr<Watcher>> Watcher::create() {
  auto impl = std::make_unique<Impl>();
  impl->queue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->queue < 0) return fail(error_from_code(errno));
  impl->waker = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->waker < 0) return fail(error_from_code(errno));
  return std::unique_ptr<Watcher>(new Watcher(std::move(impl)));
}

Result<WatchSet, WatchFailure> Watcher::add(const std::string& path) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  const int wd = inotify_add_watch(s.queue, path.c_str(), kMask);
  if (wd < 0) {
    const int code = errno;
    return fail(WatchFailure{code == ENOSPC ? WatchRefusal::Limit : WatchRefusal::Other, error_from_code(code)});
  }
  auto& w = s.watches[wd];
  const size_t limit = test_limit.load();
  if (w.refs == 0 && limit != 0 && s.watches.size() > limit) {
    s.watches.erase(wd);
    inotify_rm_watch(s.queue, wd);
    return fail(WatchFailure{WatchRefusal::Limit, error_from_code(ENOSPC)});
  }
  ++w.refs;
  return WatchSet{static_cast<WatchId>(wd), notifies_everything(path)};
}

void Watcher::remove(WatchId id) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  const auto it = s.watches.find(static_cast<int>(id));
  if (it == s.watches.end()) return;
  if (--it->second.refs > 0) return;
  s.watches.erase(it);
  inotify_rm_watch(s.queue, static_cast<int>(id));
}

std::vector<WatchChange> Watcher::wait(int timeout_ms) {
  Impl& s = *impl_;
  pollfd fds[2] = {{s.queue, POLLIN, 0}, {s.waker, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return {};
  if (fds[1].revents & POLLIN) {
    uint64_t count = 0;
    (void)!read(s.waker, &count, sizeof count);
  }
  std::vector<Raw> raws;
  s.read_into(raws);
  // A few tries at most for the second half of a move; without it the
  // first half stands alone, as a removal.
  for (int tries = 0; tries < 3 && s.waits_for_partner(raws); ++tries) {
    pollfd more{s.queue, POLLIN, 0};
    if (poll(&more, 1, 2) <= 0) break;
    s.read_into(raws);
  }
  return s.translate(raws);
}

void Watcher::wake() {
  const uint64_t one = 1;
  (void)!write(impl_->waker, &one, sizeof one);
}

size_t Watcher::size() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->watches.size();
}

void set_watch_limit_for_tests(size_t limit) { test_limit.store(limit); }

}  // namespace tessel::platform
