#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/walk/tree_walk.h"

namespace tessel {

using platform::ChildList;
using platform::DirHandle;
using platform::FollowLinks;

namespace {

// Folder handles one thread keeps open on its way down.
constexpr size_t kMaxOpenPerThread = 8;

class Unordered;

// One thread's share: a depth-first walk of each folder it gets. A folder is
// read whole when entered (handed to the visitor at once, the names of the
// subfolders it asks for kept), so the walk keeps a handle only to enter
// subfolders: at most kMaxOpenPerThread, the oldest closed when deeper and
// opened again as the ".." of the folder below it on the way back. A thread out of work takes
// the next subfolder of the shallowest folder another thread holds (the
// largest share within reach), so a thread the system sets aside for a
// while holds back no more than the folder it is reading.
class Worker {
 public:
  Worker(Unordered& walk, size_t index, const std::atomic<bool>& cancel, const UnorderedVisit& visit)
      : walk_(walk), index_(index), cancel_(cancel), visit_(visit) {}

  void run();

  // Opens a subfolder left in this thread's walk for another thread; the
  // caller is counted busy (`busy`) before the subfolder leaves this walk.
  std::unique_ptr<DirHandle> give_away(std::atomic<size_t>& busy) {
    std::lock_guard lock(mutex_);
    for (auto& f : stack_) {
      while (f.dir && f.next < f.folders.size()) {
        auto child = open_folder(f, f.folders[f.next++]);
        if (child) {
          busy.fetch_add(1);
          return child;
        }
      }
    }
    return nullptr;
  }

 private:
  struct Frame {
    std::unique_ptr<DirHandle> dir;  // null while closed to keep within the limit
    std::vector<std::string> folders;
    size_t next = 0;
    uint64_t device = 0;
    uint64_t identity = 0;
  };

  bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // Other threads only take names (`next`) and open subfolders of open
  // frames, under mutex_; this thread alone adds, closes and removes frames,
  // which it does under mutex_ too, so it reads its frames without it.
  void walk(std::unique_ptr<DirHandle> root) {
    enter(std::move(root));
    for (;;) {
      if (cancelled()) break;
      std::unique_lock lock(mutex_);
      if (stack_.empty()) break;
      Frame& top = stack_.back();
      if (top.next == top.folders.size() || !top.dir) {
        pop();
        continue;
      }
      const std::string& name = top.folders[top.next++];
      lock.unlock();
      auto child = open_folder(top, name);
      if (child) enter(std::move(child));
    }
    std::lock_guard lock(mutex_);
    stack_.clear();
    open_ = 0;
  }

  // A subfolder of `parent`, unless it can't be opened or is a pseudo file
  // system mounted there.
  static std::unique_ptr<DirHandle> open_folder(const Frame& parent, const std::string& name) {
    auto child = DirHandle::open_child(*parent.dir, name);
    if (!child) return nullptr;
    if ((*child)->device() != parent.device && (*child)->on_pseudo_filesystem()) return nullptr;
    return std::move(*child);
  }

  // Hands the folder's children to the visitor and keeps the subfolders it
  // asks to enter.
  void enter(std::unique_ptr<DirHandle> dir);

  void make_room() {
    if (open_ < kMaxOpenPerThread) return;
    for (auto& f : stack_) {
      if (f.dir) {
        f.dir.reset();
        --open_;
        return;
      }
    }
  }

  // Leaves the top folder; the folder below it, when closed, is opened again
  // as the ".." of the one being left, and checked to be the same folder.
  void pop() {
    std::unique_ptr<DirHandle> done = std::move(stack_.back().dir);
    stack_.pop_back();
    if (done) --open_;
    if (stack_.empty()) return;
    Frame& back = stack_.back();
    if (back.dir || !done) return;  // open, or out of reach: its rest is skipped
    auto again = DirHandle::open_parent(*done);
    if (!again || (*again)->device() != back.device || (*again)->identity() != back.identity) return;
    back.dir = std::move(*again);
    ++open_;
  }

  Unordered& walk_;
  size_t index_;
  const std::atomic<bool>& cancel_;
  const UnorderedVisit& visit_;
  std::mutex mutex_;
  std::vector<Frame> stack_;
  size_t open_ = 0;
  ChildList list_;
};

// The threads walking one tree and the work between them.
class Unordered {
 public:
  Unordered(std::unique_ptr<DirHandle> root, size_t threads, const std::atomic<bool>& cancel,
            const UnorderedVisit& visit)
      : root_(std::move(root)), cancel_(cancel) {
    for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) {
      threads_.push_back(std::make_unique<Worker>(*this, i, cancel, visit));
    }
  }

  void run() {
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads_.size(); ++i) {
      try {
        helpers.emplace_back([this, i] { threads_[i]->run(); });
      } catch (const std::system_error&) {
        // No thread to spare: the others walk the whole tree.
        break;
      }
    }
    threads_[0]->run();
    for (auto& h : helpers) h.join();
  }

  // A folder for `self` to walk, counted busy; null when the walk is over
  // (or cancelled).
  std::unique_ptr<DirHandle> find_work(const Worker* self) {
    for (;;) {
      if (cancel_.load(std::memory_order_relaxed)) return nullptr;
      {
        std::lock_guard lock(mutex_);
        if (root_) {
          busy_.fetch_add(1);
          return std::move(root_);
        }
      }
      for (const auto& m : threads_) {
        if (m.get() == self) continue;
        if (auto dir = m->give_away(busy_)) return dir;
      }
      // Nothing to take: over when no thread holds work any more.
      if (busy_.load() == 0) return nullptr;
      std::unique_lock lock(mutex_);
      hungry_.store(true, std::memory_order_relaxed);
      ready_.wait_for(lock, std::chrono::milliseconds(1));
    }
  }

  void done_with_work() {
    busy_.fetch_sub(1);
    wake();
  }

  // Called as a folder with subfolders joins a walk: a waiting thread may
  // take one.
  void more_work() {
    if (hungry_.load(std::memory_order_relaxed)) wake();
  }

 private:
  void wake() {
    {
      std::lock_guard lock(mutex_);
      hungry_.store(false, std::memory_order_relaxed);
    }
    ready_.notify_all();
  }

  std::unique_ptr<DirHandle> root_;
  const std::atomic<bool>& cancel_;
  std::vector<std::unique_ptr<Worker>> threads_;
  std::atomic<size_t> busy_{0};
  std::atomic<bool> hungry_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
};

void Worker::run() {
  while (auto dir = walk_.find_work(this)) {
    walk(std::move(dir));
    walk_.done_with_work();
  }
}

void Worker::enter(std::unique_ptr<DirHandle> dir) {
  list_.clear();
  dir->read_children(list_);
  Frame f;
  UnorderedFolder folder{*dir, list_, index_, f.folders};
  visit_(folder);
  if (f.folders.empty() || cancelled()) return;
  f.device = dir->device();
  f.identity = dir->identity();
  f.dir = std::move(dir);
  {
    std::lock_guard lock(mutex_);
    make_room();
    stack_.push_back(std::move(f));
    ++open_;
  }
  walk_.more_work();
}

}  // namespace

void walk_tree_unordered(const std::string& root, size_t threads, const std::atomic<bool>& cancel,
                         const UnorderedVisit& visit) {
  auto dir = DirHandle::open(root, FollowLinks::Yes);
  if (!dir || (*dir)->on_pseudo_filesystem()) return;
  Unordered(std::move(*dir), threads, cancel, visit).run();
}

}  // namespace tessel
