#include "core/search/search.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/search/content_match.h"
#include "core/text/utf8.h"
#include "core/walk/tree_walk.h"
#include "core/wildcard/wildcard.h"

namespace tessel {

namespace {

using platform::ChildKind;

// Names pruned with everything below them when hidden entries are not
// wanted. On this platform hidden means a leading "."; the "$" names and
// "System Volume Information" are the system folders of removable drives.
bool pruned_name(const std::string& name) {
  return name.empty() || name[0] == '.' || name[0] == '$' || name == "System Volume Information";
}

// One entry the walk took: its content tested (for a content search) and
// its Entry read off the walk's thread, then handed back in walk order.
struct Pending {
  enum class State { Queued, Taken, Done };
  std::shared_ptr<const platform::DirHandle> dir;  // null: go by path
  std::string name;
  std::string path;
  ChildKind kind = ChildKind::File;
  State state = State::Queued;
  std::optional<Entry> result;
};

// The ordered hand-back between the walk and the readers: a ring of
// `window` pending entries. The walk appends at the tail, and while the
// ring is full it takes a queued entry itself or waits; readers take the
// oldest queued entry. Whichever thread finishes an entry hands back the
// finished entries at the head, one thread at a time, so results keep the
// walk's order whichever reader finishes first and `send` is never called
// twice at once.
class Pipeline {
 public:
  Pipeline(const ContentNeedle& needle, const SearchPool& pool, uint64_t limit, const std::atomic<bool>& cancel,
           const std::function<void(std::vector<Entry>&&)>& send)
      : needle_(needle),
        ring_(std::max<size_t>(pool.window, 1)),
        limit_(limit),
        cancel_(cancel),
        send_(send),
        wake_batch_(std::clamp<size_t>(pool.wake_batch, 1, ring_.size())) {
    stop_.store(limit == 0);
    for (size_t i = 0; i < pool.readers; ++i) {
      try {
        readers_.emplace_back([this] { read_loop(); });
      } catch (const std::system_error&) {
        break;  // the system refused a thread: fewer readers (or none) do the work
      }
    }
  }

  ~Pipeline() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    work_.notify_all();
    for (auto& t : readers_) t.join();
  }

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // True once the search has all it may hand back (cancelled or at the limit).
  bool stopped() const { return stop_.load(std::memory_order_relaxed) || cancel_.load(std::memory_order_relaxed); }

  // Takes one entry from the walk, waiting for room in the ring.
  void add(const WalkItem& item) {
    std::unique_lock lock(mutex_);
    while (tail_ - head_ == ring_.size() && !stopped()) help_or_wait(lock);
    if (stopped()) return;
    Pending& p = slot(tail_);
    p.dir = item.share_dir();
    p.name.assign(item.name);
    p.path.assign(item.path);
    p.kind = item.kind;
    p.state = Pending::State::Queued;
    p.result.reset();
    ++tail_;
    if (readers_.empty()) {
      help(lock);
    } else if (idle_ > 0 && tail_ - next_ >= wake_batch_) {
      // Readers are woken for a few queued entries at a time, not for each:
      // a wake-up per entry costs more than a name search's whole work on it.
      work_.notify_all();
      unwoken_ = false;
    } else {
      unwoken_ = true;
    }
    quiet_ = 0;
  }

  // Called by the walk for every entry it meets: entries queued but not yet
  // woken for are not left waiting while the walk goes through a long
  // stretch without a candidate.
  void tick() {
    if (!unwoken_ || ++quiet_ < kQuietEntries) return;
    std::lock_guard lock(mutex_);
    wake_readers();
  }

  // Waits for every pending entry to be handed back and sends the last
  // partial batch; returns the number of results.
  uint64_t finish() {
    std::unique_lock lock(mutex_);
    wake_readers();
    while (handing_ || (head_ < tail_ && !stopped())) help_or_wait(lock);
    // From here on nothing else touches the batch: every hand-back to come
    // finds the search stopped or nothing pending.
    lock.unlock();
    if (!batch_.empty()) send_(std::move(batch_));
    return found_;
  }

 private:
  Pending& slot(uint64_t i) { return ring_[i % ring_.size()]; }

  // Tests and describes one entry, without the lock.
  void process(Pending& p, std::vector<unsigned char>& buffer) {
    std::shared_ptr<const platform::DirHandle> dir = std::move(p.dir);
    if (stopped()) return;
    if (!needle_.empty()) {
      auto seen = p.kind == ChildKind::File ? platform::Seen::Regular : platform::Seen::Unknown;
      auto file = dir ? platform::ReadFile::open_child(*dir, p.name, seen) : platform::ReadFile::open(p.path, seen);
      if (!file || !file_contains(*file, needle_, buffer, [this] { return stopped(); })) return;
    }
    auto entry = dir ? entry_for_child(*dir, p.name, p.path) : entry_for_path(p.path);
    if (!entry) return;
    if (!is_valid_utf8(entry->path)) entry->path = lossy_utf8(entry->path);
    p.result = std::move(entry).value();
  }

  // With the lock held.
  void wake_readers() {
    if (unwoken_ && idle_ > 0 && next_ < tail_) work_.notify_all();
    unwoken_ = false;
    quiet_ = 0;
  }

  // With the lock held: takes the oldest queued entry, processes it
  // without the lock, marks it done and hands back what is ready.
  void take_one(std::unique_lock<std::mutex>& lock, std::vector<unsigned char>& buffer) {
    Pending& p = slot(next_++);
    p.state = Pending::State::Taken;
    lock.unlock();
    process(p, buffer);
    lock.lock();
    p.state = Pending::State::Done;
    hand_back(lock);
  }

  void help(std::unique_lock<std::mutex>& lock) { take_one(lock, own_buffer_); }

  // With the lock held, on the walk's thread: does a queued entry rather
  // than sit idle, or else waits for a hand-back.
  void help_or_wait(std::unique_lock<std::mutex>& lock) {
    wake_readers();
    if (next_ < tail_) {
      help(lock);
      return;
    }
    waiting_ = true;
    done_.wait(lock);
    waiting_ = false;
  }

  // With the lock held: hands back the done entries at the head, in order,
  // sending each full batch without the lock. Only one thread hands back
  // at a time; one that finds another at it leaves its entry to that one,
  // which looks at the head again after each send.
  void hand_back(std::unique_lock<std::mutex>& lock) {
    if (handing_) return;
    handing_ = true;
    while (head_ < tail_ && slot(head_).state == Pending::State::Done && !stopped()) {
      Pending& p = slot(head_);
      std::optional<Entry> result = std::move(p.result);
      p.result.reset();
      ++head_;
      if (!result) continue;
      batch_.push_back(std::move(*result));
      if (++found_ >= limit_) stop_.store(true);
      if (batch_.size() == kSearchBatch) {
        lock.unlock();
        send_(std::move(batch_));
        batch_.clear();
        lock.lock();
      }
    }
    handing_ = false;
    if (stopped()) work_.notify_all();
    if (waiting_) done_.notify_one();
  }

  void read_loop() {
    std::vector<unsigned char> buffer;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (next_ == tail_ && !stopped() && !closing_) {
        ++idle_;
        work_.wait(lock);
        --idle_;
      }
      if (stopped() || closing_) return;
      take_one(lock, buffer);
    }
  }

  const ContentNeedle& needle_;
  std::vector<Pending> ring_;
  const uint64_t limit_;
  const std::atomic<bool>& cancel_;
  const std::function<void(std::vector<Entry>&&)>& send_;

  std::mutex mutex_;
  std::condition_variable work_;  // readers wait for queued entries
  std::condition_variable done_;  // the walk waits for a hand-back
  uint64_t head_ = 0;             // the next entry to hand back
  uint64_t next_ = 0;             // the next entry to take
  uint64_t tail_ = 0;             // the next free place
  size_t idle_ = 0;               // readers waiting for work
  bool waiting_ = false;          // the walk waits for a hand-back
  bool handing_ = false;          // a thread is handing back
  bool closing_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> readers_;

  // The thread handing back only.
  std::vector<Entry> batch_;
  uint64_t found_ = 0;

  // The walk's thread only.
  static constexpr size_t kQuietEntries = 1024;
  size_t wake_batch_;
  bool unwoken_ = false;  // entries were queued without waking the readers
  size_t quiet_ = 0;      // entries the walk met since then
  std::vector<unsigned char> own_buffer_;
};

}  // namespace

SearchPool default_search_pool(const SearchOpts& opts) {
  SearchPool pool;
  pool.readers = opts.content.empty() ? 1 : std::max(1u, std::thread::hardware_concurrency());
  if (const char* r = getenv("XR")) pool.readers = atoi(r);
  if (const char* r = getenv("XW")) pool.window = atoi(r);
  if (const char* r = getenv("XB")) pool.wake_batch = atoi(r);
  return pool;
}

uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send) {
  return run_search(root, opts, cancel, send, default_search_pool(opts));
}

uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send, const SearchPool& pool) {
  const uint64_t limit = opts.max_results.value_or(kDefaultMaxResults);
  const NameFilter filter(opts.name);
  const ContentNeedle needle(opts.content);
  Pipeline pipe(needle, pool, limit, cancel, send);

  walk_tree(root, Recurse::Yes, [&](const WalkItem& item) {
    if (!opts.hidden && pruned_name(item.name)) return Visit::SkipBelow;
    if (pipe.stopped()) return Visit::Stop;
    pipe.tick();
    if (!filter.passes_all() && !filter.matches(is_valid_utf8(item.name) ? item.name : lossy_utf8(item.name))) {
      return Visit::Continue;
    }
    // Folders never match a content search; FIFOs, sockets and devices
    // are never opened (ReadFile refuses them before opening).
    if (!needle.empty() && (item.is_folder() || item.kind == ChildKind::Special)) return Visit::Continue;
    pipe.add(item);
    return Visit::Continue;
  });

  return pipe.finish();
}

}  // namespace tessel
