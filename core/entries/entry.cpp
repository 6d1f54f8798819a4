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

// Fills an Entry from the attributes of the object itself (`own`) and, for a
// link, of its target (`target`, when reachable).
Entry make_entry(std::string path, std::string name, const NodeInfo& own, const NodeInfo* target) {
  const bool is_link = own.type == NodeType::Link;
  const NodeInfo& data = target != nullptr ? *target : own;
  Entry e;
  e.is_dir = data.type == NodeType::Folder;
  e.hidden = is_hidden_name(name);
  e.system = false;
  e.readonly = data.readonly;
  e.is_link = is_link;
  e.modified = millis_of(data.modified);
  e.created = millis_of(data.created);
  if (!e.is_dir) {
    e.size = data.size;
    e.ext = extension_of(name);
  }
  e.name = std::move(name);
  e.path = std::move(path);
  return e;
}

}  // namespace

Result<Entry, platform::SysError> entry_for_path(const std::string& path) {
  auto own = platform::node_info(path, FollowLinks::No);
  if (!own) return fail(std::move(own).error());
  std::string name = display_name(path);
  if (own->type == NodeType::Link) {
    auto target = platform::node_info(path, FollowLinks::Yes);
    if (target) return make_entry(path, std::move(name), *own, &*target);
  }
  return make_entry(path, std::move(name), *own, nullptr);
}

std::string io_error_message(const platform::SysError& error, std::string_view path) {
  std::string shown = lossy_utf8(path);
  switch (error.kind) {
    case platform::ErrorKind::NotFound:
      return shown + " isn't there anymore.";
    case platform::ErrorKind::PermissionDenied:
      return "Windows won't let Tessel open " + shown + ". It may need administrator rights.";
    case platform::ErrorKind::AlreadyExists:
      return shown + " already exists.";
    case platform::ErrorKind::Other:
      break;
  }
  std::string text = shown + ": " + error.text;
  if (error.code != 0) text += " (os error " + std::to_string(error.code) + ")";
  return text;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out.append(folder);
  if (out.empty() || !platform::is_separator(out.back())) out.push_back(platform::kSeparator);
  out.append(name);
  return out;
}

Status<std::string> for_each_entry(const std::string& path, ShowHidden hidden,
                                   const std::function<void(const Entry&)>& visit) {
  auto reader = platform::FolderReader::open(path);
  if (!reader) return fail(io_error_message(reader.error(), path));
  while (auto item = (*reader)->next()) {
    if (!*item) continue;  // an enumeration step that failed is skipped
    const std::string& raw = item->value();
    if (hidden == ShowHidden::No && is_hidden_name(raw)) continue;
    auto own = (*reader)->child_info(raw, FollowLinks::No);
    if (!own) continue;  // vanished or unreadable: left out
    std::string name = lossy_utf8(raw);
    std::string child_path = join_path(path, name);
    std::optional<NodeInfo> target;
    if (own->type == NodeType::Link) {
      auto followed = (*reader)->child_info(raw, FollowLinks::Yes);
      if (followed) target = *followed;
    }
    visit(make_entry(std::move(child_path), std::move(name), *own, target ? &*target : nullptr));
  }
  return Ok{};
}

Result<std::vector<Entry>> list_dir(const std::string& path, ShowHidden hidden) {
  std::vector<Entry> out;
  auto status = for_each_entry(path, hidden, [&](const Entry& e) { out.push_back(e); });
  if (!status) return fail(status.error());
  return out;
}

Result<Entry> stat_entry(const std::string& path) {
  auto e = entry_for_path(path);
  if (!e) return fail(io_error_message(e.error(), path));
  return std::move(e).value();
}

}  // namespace tessel
