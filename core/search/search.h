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

// Runs one search below `root` on the calling thread. Each batch of
// kSearchBatch results is handed to `send` as soon as it is full, and the
// last partial batch when the walk ends, stops at max_results, or sees
// `cancel` set (checked once per entry). Returns the number of results.
// Unreadable folders and files are skipped without a message.
uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send);

}  // namespace tessel
