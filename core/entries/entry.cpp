#include "core/entries/entry.h"

#include <optional>

#include "core/text/utf8.h"

namespace tessel {

using platform::FollowLinks;
using platform::NodeInfo;
using platform::NodeType;

std::string last_component(std::string_view path) {
  // Walk back over trailing separators and "." components to the last real
  // component, the way a path library reports a file name.
  size_t end = path.size();
  for (;;) {
    while (end > 0 && platform::is_separator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !platform::is_separator(path[start - 1])) --start;
    std::string_view comp = path.substr(start, end - start);
    if (comp == "." && start > 0) {
      end = start;
      continue;
    }
    if (comp == "." || comp == "..") return {};
    return std::string(comp);
  }
}

std::string display_name(std::string_view path) {
  std::string comp = last_component(path);
  return lossy_utf8(comp.empty() ? path : std::string_view(comp));
}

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

// Fills everything of `e` but its name and path from the attributes of the
// object itself (`own`) and, for a link, of its target (`target`, when
// reachable). `e.name` must already be set: the extension comes from it.
void set_attributes(Entry& e, const NodeInfo& own, const NodeInfo* target) {
  const bool is_link = own.type == NodeType::Link;
  const NodeInfo& data = target != nullptr ? *target : own;
  e.is_dir = data.type == NodeType::Folder;
  e.hidden = is_hidden_name(e.name);
  e.system = false;
  e.readonly = data.readonly;
  e.is_link = is_link;
  e.broken_link = is_link && target == nullptr;
  e.modified = millis_of(data.modified);
  e.created = millis_of(data.created);
  e.size = e.is_dir ? 0 : data.size;
  if (e.is_dir) {
    e.ext.clear();
  } else {
    e.ext = extension_of(e.name);
  }
}

// join_path written into `out`, reusing its room.
void assign_path(std::string& out, std::string_view folder, std::string_view name) {
  out.assign(folder);
  if (out.empty() || !platform::is_separator(out.back())) out.push_back(platform::kSeparator);
  out.append(name);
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
  set_attributes(e, *own, target ? &*target : nullptr);
  return e;
}

Result<Entry, platform::SysError> entry_for_child(const platform::DirHandle& dir, const std::string& name,
                                                  const std::string& path) {
  auto own = platform::child_node_info(dir, name, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  Entry e;
  e.name = name;
  e.path = path;
  std::optional<NodeInfo> target;
  if (own->type == NodeType::Link) {
    auto followed = platform::child_node_info(dir, name, FollowLinks::Yes);
    if (followed) target = *followed;
  }
  set_attributes(e, *own, target ? &*target : nullptr);
  return e;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  assign_path(out, folder, name);
  return out;
}

std::string normal_path(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = platform::is_separator(path.front());
  std::string out;
  out.reserve(path.size());
  if (absolute) out.push_back(platform::kSeparator);
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && platform::is_separator(path[i])) ++i;
    size_t end = i;
    while (end < path.size() && !platform::is_separator(path[end])) ++end;
    std::string_view comp = path.substr(i, end - i);
    i = end;
    if (comp.empty() || comp == ".") continue;
    if (!out.empty() && !platform::is_separator(out.back())) out.push_back(platform::kSeparator);
    out.append(comp);
  }
  if (out.empty()) out = ".";
  return out;
}

namespace {

// A folder's names in the system's order, held in one block of text.
class NameList {
 public:
  void add(std::string_view name) {
    text_.append(name);
    ends_.push_back(text_.size());
  }
  size_t size() const { return ends_.size(); }
  size_t bytes() const { return text_.size(); }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

// The names `reader` lists, less the hidden ones when they are not shown.
NameList read_names(platform::FolderReader& reader, ShowHidden hidden) {
  NameList names;
  while (auto item = reader.next()) {
    if (!*item) continue;  // an enumeration step that failed is skipped
    if (hidden == ShowHidden::No && is_hidden_name(item->value())) continue;
    names.add(item->value());
  }
  return names;
}

}  // namespace

Status<std::string> for_each_entry(const std::string& path, ShowHidden hidden,
                                   const std::function<void(const ListingSize&)>& start,
                                   const std::function<void(const Entry&)>& visit) {
  auto reader = platform::FolderReader::open(path);
  if (!reader) return fail(io_error_message(reader.error(), path));
  // The names come first, so that the caller learns the listing's size and
  // can make room for its whole text at once: a text of megabytes that grows
  // costs more in copies and fresh pages than holding the names does.
  const NameList names = read_names(**reader, hidden);
  start(ListingSize{names.size(), names.bytes()});
  // One Entry is refilled for every child: its strings keep their room, so
  // a long listing does not allocate per entry.
  Entry e;
  std::string raw;
  for (size_t i = 0; i < names.size(); ++i) {
    raw.assign(names[i]);
    auto own = (*reader)->child_info(raw, FollowLinks::No);
    if (!own) continue;  // vanished or unreadable: left out
    std::optional<NodeInfo> target;
    if (own->type == NodeType::Link) {
      auto followed = (*reader)->child_info(raw, FollowLinks::Yes);
      if (followed) target = *followed;
    }
    e.name.assign(raw);
    assign_path(e.path, path, e.name);
    set_attributes(e, *own, target ? &*target : nullptr);
    visit(e);
  }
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
