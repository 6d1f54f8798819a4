#include "core/search/search.h"

#include "core/search/content_match.h"
#include "core/walk/tree_walk.h"
#include "core/text/utf8.h"
#include "core/wildcard/wildcard.h"

namespace tessel {

namespace {

// Names pruned with everything below them when hidden entries are not
// wanted. On this platform hidden means a leading "."; the "$" names and
// "System Volume Information" are the system folders of removable drives.
bool pruned_name(const std::string& name) {
  return name.empty() || name[0] == '.' || name[0] == '$' || name == "System Volume Information";
}

}  // namespace

uint64_t run_search(const std::string& root, const SearchOpts& opts, const std::atomic<bool>& cancel,
                    const std::function<void(std::vector<Entry>&&)>& send) {
  const uint64_t limit = opts.max_results.value_or(kDefaultMaxResults);
  const NameFilter filter(opts.name);
  const ContentNeedle needle(opts.content);
  std::vector<unsigned char> buffer;
  std::vector<Entry> batch;
  uint64_t found = 0;

  walk_tree(root, Recurse::Yes, [&](const WalkItem& item) {
    if (!opts.hidden && pruned_name(item.name)) return Visit::SkipBelow;
    if (cancel.load(std::memory_order_relaxed) || found >= limit) return Visit::Stop;
    if (!filter.passes_all() && !filter.matches(is_valid_utf8(item.name) ? item.name : lossy_utf8(item.name))) {
      return Visit::Continue;
    }
    if (!needle.empty()) {
      // Folders never match a content search; FIFOs, sockets and devices
      // are never opened (ReadFile refuses them before opening).
      if (item.is_folder() || item.kind == platform::ChildKind::Special) return Visit::Continue;
      auto file = item.open_file();
      if (!file || !file_contains(*file, needle, buffer)) return Visit::Continue;
    }
    auto entry = entry_for_path(item.path);
    if (!entry) return Visit::Continue;
    if (!is_valid_utf8(entry->path)) entry->path = lossy_utf8(entry->path);
    batch.push_back(std::move(entry).value());
    ++found;
    if (batch.size() == kSearchBatch) {
      send(std::move(batch));
      batch.clear();
    }
    return Visit::Continue;
  });

  if (!batch.empty()) send(std::move(batch));
  return found;
}

}  // namespace tessel
