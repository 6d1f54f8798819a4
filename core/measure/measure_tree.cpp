#include "core/measure/measure_tree.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/scan_dir.h"

namespace tessel {

using platform::ChildKind;
using platform::ChildList;
using platform::FollowLinks;
using platform::NodeType;
using platform::ScanDir;

namespace {

// Threads that measure one tree together: the sums don't depend on order.
constexpr size_t kMeasureThreads = 2;
// Folder handles one thread keeps open on its way down.
constexpr size_t kMaxOpenPerThread = 8;
// How often a thread reading a large folder looks at the cancel flag.
constexpr size_t kCancelStride = 256;

class Measure;

// One thread's share: a depth-first walk of each folder it gets. A folder is
// read whole when entered (its files measured at once, its subfolders' names
// kept), so the walk keeps a handle only to enter subfolders: at most
// kMaxOpenPerThread, the oldest closed when deeper and opened again as the
// ".." of the folder below it on the way back. A thread out of work takes
// the next subfolder of the shallowest folder another thread holds (the
// largest share within reach), so a thread the system sets aside for a
// while holds back no more than the folder it is reading.
class Measurer {
 public:
  Measurer(Measure& measure, const std::atomic<bool>& cancel) : measure_(measure), cancel_(cancel) {}

  void run();

  // Opens a subfolder left in this thread's walk for another thread; the
  // caller is counted busy (`busy`) before the subfolder leaves this walk.
  std::optional<ScanDir> give_away(std::atomic<size_t>& busy) {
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
    return std::nullopt;
  }

  TreeTotals totals;

 private:
  struct Frame {
    std::optional<ScanDir> dir;  // empty while closed to keep within the limit
    std::vector<std::string> folders;
    size_t next = 0;
    uint64_t device = 0;
    uint64_t identity = 0;
  };

  bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // Other threads only take names (`next`) and open subfolders of open
  // frames, under mutex_; this thread alone adds, closes and removes frames,
  // which it does under mutex_ too, so it reads its frames without it.
  void walk(ScanDir root) {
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
      if (child) enter(std::move(*child));
    }
    std::lock_guard lock(mutex_);
    stack_.clear();
    open_ = 0;
  }

  // A subfolder of `parent`, unless it can't be opened or is a pseudo file
  // system mounted there.
  static std::optional<ScanDir> open_folder(const Frame& parent, const std::string& name) {
    auto child = parent.dir->open_child(name.c_str());
    if (!child) return std::nullopt;
    if (child->device() != parent.device && child->on_pseudo_filesystem()) return std::nullopt;
    return std::move(*child);
  }

  // Measures the folder's files and keeps its subfolders to enter.
  void enter(ScanDir dir);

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
    std::optional<ScanDir> done = std::move(stack_.back().dir);
    stack_.pop_back();
    if (done) --open_;
    if (stack_.empty()) return;
    Frame& back = stack_.back();
    if (back.dir || !done) return;  // open, or out of reach: its rest is skipped
    auto again = done->open_parent();
    if (!again || again->device() != back.device || again->identity() != back.identity) return;
    back.dir = std::move(*again);
    ++open_;
  }

  Measure& measure_;
  const std::atomic<bool>& cancel_;
  std::mutex mutex_;
  std::vector<Frame> stack_;
  size_t open_ = 0;
  ChildList list_;
};

// The threads measuring one tree and the work between them.
class Measure {
 public:
  Measure(ScanDir root, const std::atomic<bool>& cancel) : root_(std::move(root)), cancel_(cancel) {
    for (size_t i = 0; i < kMeasureThreads; ++i) threads_.push_back(std::make_unique<Measurer>(*this, cancel));
  }

  TreeTotals run() {
    std::optional<std::thread> helper;
    try {
      helper.emplace([this] { threads_[1]->run(); });
    } catch (const std::system_error&) {
      // No thread to spare: this one measures the whole tree.
    }
    threads_[0]->run();
    if (helper) helper->join();
    TreeTotals t;
    for (const auto& m : threads_) {
      t.bytes += m->totals.bytes;
      t.files += m->totals.files;
      t.dirs += m->totals.dirs;
    }
    return t;
  }

  // A folder for `self` to measure, counted busy; nullopt when the measure
  // is over (or cancelled).
  std::optional<ScanDir> find_work(const Measurer* self) {
    for (;;) {
      if (cancel_.load(std::memory_order_relaxed)) return std::nullopt;
      {
        std::lock_guard lock(mutex_);
        if (root_) {
          busy_.fetch_add(1);
          std::optional<ScanDir> root = std::move(root_);
          root_.reset();
          return root;
        }
      }
      for (const auto& m : threads_) {
        if (m.get() == self) continue;
        if (auto dir = m->give_away(busy_)) return dir;
      }
      // Nothing to take: over when no thread holds work any more.
      if (busy_.load() == 0) return std::nullopt;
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

  std::optional<ScanDir> root_;
  const std::atomic<bool>& cancel_;
  std::vector<std::unique_ptr<Measurer>> threads_;
  std::atomic<size_t> busy_{0};
  std::atomic<bool> hungry_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
};

void Measurer::run() {
  while (auto dir = measure_.find_work(this)) {
    walk(std::move(*dir));
    measure_.done_with_work();
  }
}

void Measurer::enter(ScanDir dir) {
  list_.clear();
  dir.read_children(list_);
  Frame f;
  for (size_t i = 0; i < list_.size(); ++i) {
    if (i % kCancelStride == kCancelStride - 1 && cancelled()) return;
    const ChildKind kind = list_.kind(i);
    if (kind == ChildKind::Folder) {
      ++totals.dirs;
      f.folders.emplace_back(list_.name(i));
      continue;
    }
    auto size = dir.child_size(list_.name(i));
    if (!size) continue;  // vanished or unreadable
    if (kind == ChildKind::Unknown && size->type == NodeType::Folder) {
      ++totals.dirs;
      f.folders.emplace_back(list_.name(i));
      continue;
    }
    ++totals.files;
    totals.bytes += size->size;
  }
  if (f.folders.empty()) return;
  f.device = dir.device();
  f.identity = dir.identity();
  f.dir = std::move(dir);
  {
    std::lock_guard lock(mutex_);
    make_room();
    stack_.push_back(std::move(f));
    ++open_;
  }
  measure_.more_work();
}

TreeTotals measure_folder(ScanDir root, const std::atomic<bool>& cancel) {
  return Measure(std::move(root), cancel).run();
}

}  // namespace

TreeTotals measure_tree(const std::vector<std::string>& paths, const std::atomic<bool>& cancel) {
  TreeTotals totals;
  auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  for (const auto& path : paths) {
    if (cancelled()) return totals;
    auto followed = platform::node_info(path, FollowLinks::Yes);
    if (followed && followed->type == NodeType::Folder) {
      auto root = ScanDir::open(path, FollowLinks::Yes);
      if (!root || root->on_pseudo_filesystem()) continue;
      TreeTotals t = measure_folder(std::move(*root), cancel);
      totals.bytes += t.bytes;
      totals.files += t.files;
      totals.dirs += t.dirs;
      continue;
    }
    auto own = platform::node_info(path, FollowLinks::No);
    if (!own) continue;
    ++totals.files;
    totals.bytes += own->size;
  }
  return totals;
}

}  // namespace tessel
