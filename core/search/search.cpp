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

// A run of entries of one folder, consecutive in the walk: their names
// tested, their contents searched (for a content search) and their Entries
// read off the walk's thread, then handed back in walk order.
struct Chunk {
  enum class State { Queued, Taken, Done };
  struct Item {
    std::string name;
    ChildKind kind = ChildKind::File;
  };
  std::shared_ptr<const platform::DirHandle> dir;  // null: go by path
  const platform::DirHandle* walk_dir = nullptr;   // the walk's handle, telling folders apart
  size_t depth = 0;
  std::string base;          // the folder's path and separator: base + name is an entry's path
  std::vector<Item> items;   // the first `count` are in use; the rest keep their room
  size_t count = 0;
  State state = State::Queued;
  std::vector<Entry> results;
  size_t handed = 0;  // results already handed back
};

// The ordered hand-back between the walk and the readers: a ring of
// `window` chunks. The walk fills the chunk at the tail, and while the ring
// is full it takes a queued chunk itself or waits; readers take the oldest
// queued chunk. Whichever thread finishes a chunk hands back the finished
// chunks at the head, one thread at a time, so results keep the walk's
// order whichever reader finishes first and `send` is never called twice
// at once.
class Pipeline {
 public:
  Pipeline(const NameFilter& filter, const ContentNeedle& needle, const SearchPool& pool, uint64_t limit,
           const std::atomic<bool>& cancel, const std::function<void(std::vector<Entry>&&)>& send)
      : filter_(filter),
        needle_(needle),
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

  // Called by the walk for every entry it meets, before add: an entry of
  // another folder than the open chunk's closes that chunk. Of two entries
  // met one after the other, at the same depth and through the same
  // handle, both are in one folder: a folder is always met before its own
  // entries, and the open chunk's share keeps its handle's address taken.
  void meet(const WalkItem& item) {
    if (open_ && (item.depth != slot(tail_).depth || item.dir != slot(tail_).walk_dir)) flush();
    if (unwoken_ && ++quiet_ >= kQuietEntries) {
      // Entries queued but not yet woken for are not left waiting while
      // the walk goes through a long stretch without a candidate.
      std::lock_guard lock(mutex_);
      wake_readers();
    }
  }

  // Takes one entry from the walk into the open chunk.
  void add(const WalkItem& item) {
    if (!open_ && !open_chunk(item)) return;
    Chunk& c = slot(tail_);
    if (c.count == c.items.size()) c.items.emplace_back();
    Chunk::Item& it = c.items[c.count++];
    it.name.assign(item.name);
    it.kind = item.kind;
    if (c.count == kSearchChunk) flush();
  }

  // Waits for every chunk to be handed back and sends the last partial
  // batch; returns the number of results.
  uint64_t finish() {
    if (open_) flush();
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
  Chunk& slot(uint64_t i) { return ring_[i % ring_.size()]; }

  // Waits for room at the tail and starts a chunk there for `item`'s folder.
  bool open_chunk(const WalkItem& item) {
    std::unique_lock lock(mutex_);
    while (tail_ - head_ == ring_.size() && !stopped()) help_or_wait(lock);
    if (stopped()) return false;
    Chunk& c = slot(tail_);
    c.dir = item.share_dir();
    c.walk_dir = item.dir;
    c.depth = item.depth;
    c.base.assign(item.path, 0, item.path.size() - item.name.size());
    c.count = 0;
    c.state = Chunk::State::Queued;
    c.results.clear();
    c.handed = 0;
    open_ = true;
    return true;
  }

  // Queues the open chunk for the readers.
  void flush() {
    open_ = false;
    std::unique_lock lock(mutex_);
    ++tail_;
    if (readers_.empty()) {
      help(lock);
    } else if (idle_ > 0 && tail_ - next_ >= wake_batch_) {
      // Readers are woken for a few queued chunks at a time, not for each.
      work_.notify_all();
      unwoken_ = false;
    } else {
      unwoken_ = true;
    }
    quiet_ = 0;
  }

  // Tests and describes a chunk's entries, without the lock.
  void process(Chunk& c, std::vector<unsigned char>& buffer, std::string& path) {
    std::shared_ptr<const platform::DirHandle> dir = std::move(c.dir);
    for (size_t i = 0; i < c.count && !stopped(); ++i) {
      const Chunk::Item& it = c.items[i];
      if (!filter_.passes_all() && !filter_.matches(is_valid_utf8(it.name) ? it.name : lossy_utf8(it.name))) {
        continue;
      }
      path.assign(c.base);
      path.append(it.name);
      std::string line;
      if (!needle_.empty()) {
        auto seen = it.kind == ChildKind::File ? platform::Seen::Regular : platform::Seen::Unknown;
        auto file = dir ? platform::ReadFile::open_child(*dir, it.name, seen) : platform::ReadFile::open(path, seen);
        if (!file || !file_contains(*file, needle_, buffer, [this] { return stopped(); }, &line)) continue;
      }
      auto entry = dir ? entry_for_child(*dir, it.name, path) : entry_for_path(path);
      if (!entry) continue;
      entry->line = std::move(line);
      if (!is_valid_utf8(entry->path)) entry->path = lossy_utf8(entry->path);
      c.results.push_back(std::move(entry).value());
    }
  }

  // With the lock held.
  void wake_readers() {
    if (unwoken_ && idle_ > 0 && next_ < tail_) work_.notify_all();
    unwoken_ = false;
    quiet_ = 0;
  }

  // With the lock held: takes the oldest queued chunk, processes it
  // without the lock, marks it done and hands back what is ready.
  void take_one(std::unique_lock<std::mutex>& lock, std::vector<unsigned char>& buffer, std::string& path) {
    Chunk& c = slot(next_++);
    c.state = Chunk::State::Taken;
    lock.unlock();
    process(c, buffer, path);
    lock.lock();
    c.state = Chunk::State::Done;
    hand_back(lock);
  }

  void help(std::unique_lock<std::mutex>& lock) { take_one(lock, own_buffer_, own_path_); }

  // With the lock held, on the walk's thread: does a queued chunk rather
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

  // With the lock held: hands back the results of the done chunks at the
  // head, in order, checking for a stop before each and sending each full
  // batch without the lock. Only one thread hands back at a time; one that
  // finds another at it leaves its chunk to that one, which looks at the
  // head again after each send.
  void hand_back(std::unique_lock<std::mutex>& lock) {
    if (handing_) return;
    handing_ = true;
    while (head_ < tail_ && slot(head_).state == Chunk::State::Done && !stopped()) {
      Chunk& c = slot(head_);
      while (c.handed < c.results.size() && !stopped()) {
        batch_.push_back(std::move(c.results[c.handed++]));
        if (++found_ >= limit_) stop_.store(true);
        if (batch_.size() == kSearchBatch) {
          lock.unlock();
          send_(std::move(batch_));
          batch_.clear();
          lock.lock();
        }
      }
      if (c.handed < c.results.size()) break;  // stopped
      ++head_;
    }
    handing_ = false;
    if (stopped()) work_.notify_all();
    if (waiting_) done_.notify_one();
  }

  void read_loop() {
    std::vector<unsigned char> buffer;
    std::string path;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (next_ == tail_ && !stopped() && !closing_) {
        ++idle_;
        work_.wait(lock);
        --idle_;
      }
      if (stopped() || closing_) return;
      take_one(lock, buffer, path);
    }
  }

  const NameFilter& filter_;
  const ContentNeedle& needle_;
  std::vector<Chunk> ring_;
  const uint64_t limit_;
  const std::atomic<bool>& cancel_;
  const std::function<void(std::vector<Entry>&&)>& send_;

  std::mutex mutex_;
  std::condition_variable work_;  // readers wait for queued chunks
  std::condition_variable done_;  // the walk waits for a hand-back
  uint64_t head_ = 0;             // the next chunk to hand back
  uint64_t next_ = 0;             // the next chunk to take
  uint64_t tail_ = 0;             // the chunk being filled (when open_)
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
  bool open_ = false;     // the chunk at the tail is being filled
  bool unwoken_ = false;  // chunks were queued without waking the readers
  size_t quiet_ = 0;      // entries the walk met since then
  std::vector<unsigned char> own_buffer_;
  std::string own_path_;
};

}  // namespace

SearchPool default_search_pool(const SearchOpts& opts) {
  SearchPool pool;
  if (opts.content.empty()) {
    // A name search's work per chunk is small: a wake-up per chunk would
    // cost more than it saves.
    pool.readers = 1;
    pool.wake_batch = 4;
  } else {
    pool.readers = std::max(1u, std::thread::hardware_concurrency());
  }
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
  Pipeline pipe(filter, needle, pool, limit, cancel, send);

  walk_tree(root, Recurse::Yes, [&](const WalkItem& item) {
    if (!opts.hidden && pruned_name(item.name)) return Visit::SkipBelow;
    if (pipe.stopped()) return Visit::Stop;
    pipe.meet(item);
    // Folders never match a content search; FIFOs, sockets and devices
    // are never opened (ReadFile refuses them before opening).
    if (!needle.empty() && (item.is_folder() || item.kind == ChildKind::Special)) return Visit::Continue;
    pipe.add(item);
    return Visit::Continue;
  });

  return pipe.finish();
}

}  // namespace tessel
