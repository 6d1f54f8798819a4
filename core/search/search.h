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

// How many files a search may have taken from the walk and not yet handed
// back, in walk order. Each pending file may hold its folder's handle open,
// and each reader at most one file, so a search never holds more than
// kMaxOpenFolders + kSearchWindow + readers + 1 open handles, whatever the
// size of the tree.
inline constexpr size_t kSearchWindow = 128;

// The helpers of one search: `readers` threads read and test the files the
// walk takes (0: the walk's own thread does everything), and at most
// `window` files are pending at once.
struct SearchPool {
  size_t readers = 0;
  size_t window = kSearchWindow;
  size_t wake_batch = 32;  // idle readers are woken once this many files are queued
};

// The pool a search uses: one reader per core for a content search, one
// for a name search (its per-result attribute read runs beside the walk).
SearchPool default_search_pool(const SearchOpts& opts);

// Runs one search below `root`. The walk runs depth first on the calling
// thread; the files it takes are tested and described by the pool's
// readers and handed back in walk order. Each batch of kSearchBatch
// results is handed to `send` (on the calling thread) as soon as it is
// full, and the last partial batch when the walk ends, stops at
// max_results, or sees `cancel` set (checked once per entry by the walk,
// before each result is handed back, and before each piece a reader
// reads). Returns the number of results. Unreadable folders and files are
// skipped without a message.
uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send);
uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send, const SearchPool& pool);

}  // namespace tessel
