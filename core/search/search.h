// The search engine: entries below a folder whose names pass a filter and,
// optionally, whose bytes contain a text. The walk, the matching and the
// reporting are apart: walk_tree walks, NameFilter and ContentNeedle match,
// and the caller's `send` reports each batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/entries/entry.h"

namespace tessel {

struct SearchOpts {
  std::string name;                      // filter text; blank lets every name through
  std::string content;                   // empty: no content test
  bool hidden = false;                   // false: hidden and system entries are pruned
  std::optional<uint64_t> max_results;  // null: kDefaultMaxResults
};

inline constexpr uint64_t kDefaultMaxResults = 20000;
inline constexpr size_t kSearchBatch = 200;

// The walk hands its entries on in chunks: runs of up to kSearchChunk
// entries of one folder. kSearchWindow is how many chunks a search may
// have taken from the walk and not yet handed back. Each pending chunk
// holds at most its folder's handle, and each reader (and the walk's own
// thread, when it helps) at most one file, so a search never holds more
// than kMaxOpenFolders + window + readers + 1 open handles, whatever the
// size of the tree; and at most window × kSearchChunk names in memory.
inline constexpr size_t kSearchChunk = 128;
inline constexpr size_t kSearchWindow = 128;

// The helpers of one search: `readers` threads test and describe the
// entries the walk takes (0: the walk's own thread does everything), at
// most `window` chunks are pending at once, and idle readers are woken
// once `wake_batch` chunks are queued (or the walk has met 1024 entries
// since it queued one, waits, or ends).
struct SearchPool {
  size_t readers = 0;
  size_t window = kSearchWindow;
  size_t wake_batch = 1;
};

// The pool a search uses: one reader per core for a content search; for a
// name search one reader, which reads each result's attributes beside the
// walk, woken for a few chunks at a time.
SearchPool default_search_pool(const SearchOpts& opts);

// Runs one search below `root`. The walk runs depth first on the calling
// thread; the entries it meets are tested (name, then content) and
// described by the pool's readers and handed back in walk order. Each
// batch of kSearchBatch results is handed to `send` as soon as it is full
// (on whichever thread hands back, never two at once), and the last
// partial batch, on the calling thread, when the walk ends, stops at
// max_results, or sees `cancel` set (checked once per entry by the walk,
// before each result is handed back, and before each piece a reader
// reads). Returns the number of results. Unreadable folders and files are
// skipped without a message.
uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send);
uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send, const SearchPool& pool);

}  // namespace tessel
