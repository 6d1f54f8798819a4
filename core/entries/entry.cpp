#include "core/entries/entry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "core/paths/path_text.h"
#include "core/text/utf8.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeInfo;
using platform::NodeType;

std::string extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return to_lower(name.substr(dot + 1));
}

int64_t millis_of(const platform::FileTime& t) {
  if (!t.known || t.sec < 0) return 0;
  return t.sec * 1000 + t.nsec / 1000000;
}

namespace {

bool is_hidden_name(std::string_view name) { return !name.empty() && name[0] == '.'; }

// What an entry shows of an object: its own attributes or, for a link whose
// target can be reached, the target's. `ok` is false when the object's own
// attributes could not be read (it vanished or can't be read).
struct Facts {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t created = 0;
  bool ok = false;
  bool is_dir = false;
  bool readonly = false;
  bool is_link = false;
  bool broken_link = false;
};

// The facts of an object from its own attributes (`own`) and, for a link,
// its target's (`target`, when reachable).
Facts facts_of(const NodeInfo& own, const NodeInfo* target) {
  Facts f;
  const NodeInfo& data = target != nullptr ? *target : own;
  f.ok = true;
  f.is_link = own.type == NodeType::Link;
  f.broken_link = f.is_link && target == nullptr;
  f.is_dir = data.type == NodeType::Folder;
  f.readonly = data.readonly;
  f.modified = millis_of(data.modified);
  f.created = millis_of(data.created);
  f.size = f.is_dir ? 0 : data.size;
  return f;
}

// Fills everything of `e` but its name and path. `e.name` must already be
// set: the extension comes from it.
void set_attributes(Entry& e, const Facts& f) {
  e.is_dir = f.is_dir;
  e.hidden = is_hidden_name(e.name);
  e.system = false;
  e.readonly = f.readonly;
  e.is_link = f.is_link;
  e.broken_link = f.broken_link;
  e.modified = f.modified;
  e.created = f.created;
  e.size = f.size;
  if (e.is_dir) {
    e.ext.clear();
  } else {
    e.ext = extension_of(e.name);
  }
}

}  // namespace

Result<Entry, platform::SysError> entry_for_path(const std::string& path) {
  auto own = platform::node_info(path, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  Entry e;
  e.name = last_component(path);
  if (e.name.empty()) e.name = path;
  e.path = path;
  std::optional<NodeInfo> target;
  if (own->type == NodeType::Link) {
    auto followed = platform::node_info(path, FollowLinks::Yes);
    if (followed) target = *followed;
  }
  set_attributes(e, facts_of(*own, target ? &*target : nullptr));
  return e;
}

Result<Entry, platform::SysError> entry_for_child(const platform::DirHandle& dir, const std::string& name,
                                                  const std::string& path) {
  auto own = dir.child_info(name, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  Entry e;
  e.name = name;
  e.path = path;
  std::optional<NodeInfo> target;
  if (own->type == NodeType::Link) {
    auto followed = dir.child_info(name, FollowLinks::Yes);
    if (followed) target = *followed;
  }
  set_attributes(e, facts_of(*own, target ? &*target : nullptr));
  return e;
}

namespace {

// A folder's names in the system's order, held in one block of text, each
// followed by a NUL so that it can be handed to the system as it is.
class NameList {
 public:
  void add(std::string_view name) {
    starts_.push_back(text_.size());
    text_.append(name);
    text_.push_back('\0');
  }
  size_t size() const { return starts_.size(); }
  // The names' length, their NULs not counted.
  size_t bytes() const { return text_.size() - starts_.size(); }
  const char* c_str(size_t i) const { return text_.data() + starts_[i]; }
  std::string_view operator[](size_t i) const {
    size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    return std::string_view(text_).substr(starts_[i], end - starts_[i] - 1);
  }

 private:
  std::string text_;
  std::vector<size_t> starts_;
};

// The names `reader` lists, less the hidden ones when they are not shown. A
// failure of the enumeration ends it: the names read until then are listed.
NameList read_names(platform::DirHandle& reader, ShowHidden hidden) {
  NameList names;
  reader.read_names([&](std::string_view name) {
    if (hidden == ShowHidden::No && is_hidden_name(name)) return;
    names.add(name);
  });
  return names;
}

Facts read_facts(const platform::DirHandle& reader, const char* name) {
  auto own = reader.child_entry_info(name, FollowLinks::No);
  if (!own) return {};
  std::optional<NodeInfo> target;
  if (own->type == NodeType::Link) {
    auto followed = reader.child_entry_info(name, FollowLinks::Yes);
    if (followed) target = *followed;
  }
  return facts_of(*own, target ? &*target : nullptr);
}

// From this many entries on, the attributes are read on two threads, in
// chunks: the listing's own thread takes the next chunk nobody has taken
// while the one it must write next is still being read by the helper, so
// the entries still come out in the system's order.
constexpr size_t kAheadFrom = 2048;
constexpr size_t kChunk = 256;

// Calls use(i, facts of name i) for every name, in order.
void read_facts_in_order(const platform::DirHandle& reader, const NameList& names,
                         const std::function<void(size_t, const Facts&)>& use) {
  const size_t n = names.size();
  if (n < kAheadFrom) {
    for (size_t i = 0; i < n; ++i) use(i, read_facts(reader, names.c_str(i)));
    return;
  }
  const size_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<Facts> facts(n);
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[chunks]());
  std::atomic<size_t> next{0};
  auto fill = [&](size_t c) {
    const size_t end = std::min(n, (c + 1) * kChunk);
    for (size_t i = c * kChunk; i < end; ++i) facts[i] = read_facts(reader, names.c_str(i));
    done[c].store(true, std::memory_order_release);
    done[c].notify_one();
  };
  auto work = [&] {
    for (size_t c; (c = next.fetch_add(1)) < chunks;) fill(c);
  };
  // The helper is always joined, also when `use` throws: it is told there
  // is nothing left and finishes the chunk it holds.
  struct Helper {
    std::optional<std::thread> thread;
    std::atomic<size_t>& next;
    size_t chunks;
    ~Helper() {
      next.store(chunks);
      if (thread) thread->join();
    }
  } helper{std::nullopt, next, chunks};
  try {
    helper.thread.emplace(work);
  } catch (const std::system_error&) {
    // No thread to spare: this one reads every chunk.
  }
  for (size_t c = 0; c < chunks; ++c) {
    while (!done[c].load(std::memory_order_acquire)) {
      const size_t mine = next.fetch_add(1);
      if (mine < chunks) {
        fill(mine);
      } else {
        done[c].wait(false, std::memory_order_acquire);
      }
    }
    const size_t end = std::min(n, (c + 1) * kChunk);
    for (size_t i = c * kChunk; i < end; ++i) use(i, facts[i]);
  }
}

}  // namespace

Status<std::string> for_each_entry(const std::string& path, ShowHidden hidden,
                                   const std::function<void(const ListingSize&)>& start,
                                   const std::function<void(const Entry&)>& visit) {
  auto reader = platform::DirHandle::open(path, FollowLinks::Yes);
  if (!reader) return fail(io_error_message(reader.error(), path));
  // A folder that may be entered but not read opens, and refuses its listing.
  if (auto refused = (*reader)->listing_error()) return fail(io_error_message(*refused, path));
  // The names come first, so that the caller learns the listing's size and
  // can make room for its whole text at once: a text of megabytes that grows
  // costs more in copies and fresh pages than holding the names does.
  const NameList names = read_names(**reader, hidden);
  start(ListingSize{names.size(), names.bytes()});
  // One Entry is refilled for every child: its strings keep their room, so
  // a long listing does not allocate per entry.
  Entry e;
  read_facts_in_order(**reader, names, [&](size_t i, const Facts& facts) {
    if (!facts.ok) return;  // vanished or unreadable: left out
    e.name.assign(names[i]);
    assign_path(e.path, path, e.name);
    set_attributes(e, facts);
    visit(e);
  });
  return Ok{};
}

Result<std::vector<Entry>> list_dir(const std::string& path, ShowHidden hidden) {
  std::vector<Entry> out;
  auto status = for_each_entry(
      path, hidden, [&](const ListingSize& size) { out.reserve(size.entries); },
      [&](const Entry& e) { out.push_back(e); });
  if (!status) return fail(status.error());
  return out;
}

Result<Entry> stat_entry(const std::string& path) {
  auto e = entry_for_path(path);
  if (!e) return fail(io_error_message(e.error(), path));
  return std::move(e).value();
}

}  // namespace tessel
