#include "core/measure/measure_tree.h"

#include <condition_variable>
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

// Folders handed by a busy thread to an idle one, already open. Each thread
// takes a folder, measures the whole tree below it and comes back; the
// measure is over when every thread is waiting and nothing is left.
class WorkQueue {
 public:
  WorkQueue(size_t workers, const std::atomic<bool>& cancel) : workers_(workers), cancel_(cancel) {}

  void set_workers(size_t n) {
    std::lock_guard lock(mutex_);
    workers_ = n;
  }

  // The next folder to measure, or nullopt when the measure is over.
  std::optional<ScanDir> take() {
    std::unique_lock lock(mutex_);
    ++idle_;
    for (;;) {
      if (cancel_.load(std::memory_order_relaxed)) finished_ = true;
      if (!finished_ && !queue_.empty()) {
        --idle_;
        ScanDir dir = std::move(queue_.back());
        queue_.pop_back();
        hungry_.store(idle_ > queue_.size(), std::memory_order_relaxed);
        return dir;
      }
      if (finished_ || idle_ == workers_) {
        finished_ = true;
        queue_.clear();
        hungry_.store(false, std::memory_order_relaxed);
        ready_.notify_all();
        return std::nullopt;
      }
      hungry_.store(true, std::memory_order_relaxed);
      ready_.wait(lock);
    }
  }

  // True when a thread waits for work (a hint, read without the lock).
  bool hungry() const { return hungry_.load(std::memory_order_relaxed); }

  void give(ScanDir dir) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(dir));
      hungry_.store(idle_ > queue_.size(), std::memory_order_relaxed);
    }
    ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<ScanDir> queue_;
  size_t idle_ = 0;
  size_t workers_;
  bool finished_ = false;
  std::atomic<bool> hungry_{false};
  const std::atomic<bool>& cancel_;
};

// One thread's share: a depth-first walk of each folder it takes. A folder
// is read whole when entered (its files measured at once, its subfolders'
// names kept), so the walk keeps a handle only to enter subfolders: at most
// kMaxOpenPerThread per thread, the oldest closed when deeper and opened again
// as the ".." of the folder below it on the way back.
class Measurer {
 public:
  Measurer(WorkQueue& queue, const std::atomic<bool>& cancel) : queue_(queue), cancel_(cancel) {}

  void run() {
    while (auto dir = queue_.take()) measure(std::move(*dir));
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

  void measure(ScanDir root) {
    enter(std::move(root));
    while (!stack_.empty() && !cancelled()) {
      if (queue_.hungry()) share();
      Frame& top = stack_.back();
      if (top.next == top.folders.size() || !top.dir) {
        pop();
        continue;
      }
      auto child = open_folder(top, top.folders[top.next++]);
      if (child) enter(std::move(*child));
    }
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

  // Hands the waiting thread the next subfolder of the shallowest folder
  // with some left: the largest share of work within reach.
  void share() {
    for (auto& f : stack_) {
      if (!f.dir || f.next == f.folders.size()) continue;
      auto child = open_folder(f, f.folders[f.next++]);
      if (child) queue_.give(std::move(*child));
      return;
    }
  }

  // Measures the folder's files and keeps its subfolders to enter.
  void enter(ScanDir dir) {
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
    make_room();
    f.dir = std::move(dir);
    stack_.push_back(std::move(f));
    ++open_;
  }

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

  WorkQueue& queue_;
  const std::atomic<bool>& cancel_;
  std::vector<Frame> stack_;
  size_t open_ = 0;
  ChildList list_;
};

TreeTotals measure_folder(ScanDir root, const std::atomic<bool>& cancel) {
  WorkQueue queue(kMeasureThreads, cancel);
  queue.give(std::move(root));
  Measurer here(queue, cancel);
  Measurer helper(queue, cancel);
  std::optional<std::thread> thread;
  try {
    thread.emplace([&helper] { helper.run(); });
  } catch (const std::system_error&) {
    queue.set_workers(1);  // no thread to spare: measured on this one alone
  }
  here.run();
  if (thread) thread->join();
  TreeTotals t = here.totals;
  t.bytes += helper.totals.bytes;
  t.files += helper.totals.files;
  t.dirs += helper.totals.dirs;
  return t;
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
