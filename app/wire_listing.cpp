#include "app/wire_listing.h"

#include <algorithm>
#include <unordered_map>

#include "app/backend.h"
#include "app/json.h"

namespace tessel {

namespace {

constexpr std::string_view kColumnsCommand = "list_dir_columns";

// The folder part of an entry's path: all of it before the name.
std::string_view dir_of(const Entry& e) {
  std::string_view path(e.path);
  if (path.size() <= e.name.size() || path.substr(path.size() - e.name.size()) != e.name) return {};
  return path.substr(0, path.size() - e.name.size());
}

int flags_of(const Entry& e) {
  return (e.is_dir ? 1 : 0) | (e.hidden ? 2 : 0) | (e.system ? 4 : 0) | (e.readonly ? 8 : 0) |
         (e.is_link ? 16 : 0) | (e.broken_link ? 32 : 0);
}

// A time from 0 to 2^53 - 1: it and its difference from any other such time
// are exactly doubles, as the page's numbers are.
bool safe_integer(int64_t v) {
  constexpr int64_t kMaxSafe = (int64_t{1} << 53) - 1;
  return v >= 0 && v <= kMaxSafe;
}

void key(JsonWriter& w, std::string_view k) { w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); }

}  // namespace

std::string_view wire_command(std::string_view command) {
  return command == "list_dir" ? kColumnsCommand : command;
}

std::string wire_listing(const std::vector<Entry>& entries) {
  std::string_view dir = entries.empty() ? std::string_view() : dir_of(entries.front());
  size_t name_bytes = 0;
  for (const Entry& e : entries) name_bytes += e.name.size();
  // About 45 characters of numbers and punctuation per entry besides its name.
  JsonText text(64 + dir.size() + name_bytes + entries.size() * 48);
  JsonWriter w(text);
  w.StartObject();
  write_field(w, "dir", dir);
  key(w, "names");
  w.StartArray();
  for (const Entry& e : entries) write_json(w, e.name);
  w.EndArray();
  key(w, "paths");
  w.StartArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.path.size() == dir.size() + e.name.size() && dir_of(e) == dir) continue;
    w.StartArray();
    w.Uint64(i);
    write_json(w, e.path);
    w.EndArray();
  }
  w.EndArray();
  // Extensions repeat: each distinct one is written once.
  std::unordered_map<std::string_view, unsigned> ext_index;
  std::vector<std::string_view> exts;
  std::vector<unsigned> ext_of(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    auto [it, added] = ext_index.try_emplace(entries[i].ext, static_cast<unsigned>(exts.size()));
    if (added) exts.push_back(entries[i].ext);
    ext_of[i] = it->second;
  }
  key(w, "exts");
  w.StartArray();
  for (std::string_view ext : exts) write_json(w, ext);
  w.EndArray();
  key(w, "ext");
  w.StartArray();
  for (unsigned i : ext_of) w.Uint(i);
  w.EndArray();
  key(w, "flags");
  w.StartArray();
  for (const Entry& e : entries) w.Int(flags_of(e));
  w.EndArray();
  key(w, "size");
  w.StartArray();
  for (const Entry& e : entries) write_json(w, e.size);
  w.EndArray();
  // Times are 13 digits each; as differences (each modified time from the
  // one before, each created time from its modified time) most are a few
  // digits. The page adds them up exactly while every time is a safe
  // integer from 0 (as JSON numbers, larger ones are rounded either way).
  bool deltas = std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
    return safe_integer(e.modified) && safe_integer(e.created);
  });
  write_field(w, "deltas", deltas);
  key(w, "modified");
  w.StartArray();
  int64_t before = 0;
  for (const Entry& e : entries) {
    write_json(w, deltas ? e.modified - before : e.modified);
    before = e.modified;
  }
  w.EndArray();
  key(w, "created");
  w.StartArray();
  for (const Entry& e : entries) write_json(w, deltas ? e.created - e.modified : e.created);
  w.EndArray();
  w.EndObject();
  return text.take();
}

void register_wire_commands(Backend& backend) {
  // list_dir's arguments and failures; only the answer's form differs.
  backend.add(std::string(kColumnsCommand), [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, bool>("path", "hidden");
    if (!args) return fail(args.error());
    auto& [path, hidden] = *args;
    auto entries = list_dir(path, hidden ? ShowHidden::Yes : ShowHidden::No);
    if (!entries) return fail(entries.error());
    return wire_listing(*entries);
  });
}

}  // namespace tessel
