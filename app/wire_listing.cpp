#include "app/wire_listing.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "app/backend.h"
#include "app/json.h"
#include "app/listing_order_arg.h"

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

// Takes each entry as the listing visits it, keeping only its columns (no
// copy of the entry), and writes the whole text at the end.
class WireListingWriter {
 public:
  WireListingWriter() : names_w_(names_), paths_w_(paths_) {
    names_w_.StartArray();
    paths_w_.StartArray();
  }

  void reserve(size_t entries, size_t name_bytes) {
    names_.make_room(entries * 4 + name_bytes + name_bytes / 8);
    ext_.reserve(entries);
    flags_.reserve(entries);
    size_.reserve(entries);
    modified_.reserve(entries);
    created_.reserve(entries);
  }

  void add(const Entry& e) {
    size_t i = flags_.size();
    if (i == 0) dir_ = std::string(dir_of(e));
    write_json(names_w_, e.name);
    if (!(e.path.size() == dir_.size() + e.name.size() && dir_of(e) == dir_)) {
      paths_w_.StartArray();
      paths_w_.Uint64(i);
      write_json(paths_w_, e.path);
      paths_w_.EndArray();
    }
    // Extensions repeat: each distinct one is written once.
    auto it = ext_index_.find(e.ext);
    if (it == ext_index_.end()) {
      it = ext_index_.emplace(e.ext, static_cast<unsigned>(exts_.size())).first;
      exts_.push_back(e.ext);
    }
    ext_.push_back(it->second);
    flags_.push_back(flags_of(e));
    size_.push_back(e.size);
    modified_.push_back(e.modified);
    created_.push_back(e.created);
    deltas_ = deltas_ && safe_integer(e.modified) && safe_integer(e.created);
  }

  // The text of the columns; with `order`, the whole listing's order after
  // them.
  std::string finish(const std::vector<uint32_t>* order = nullptr) {
    names_w_.EndArray();
    paths_w_.EndArray();
    std::string names = names_.take();
    std::string paths = paths_.take();
    // About 30 characters of numbers and punctuation per entry.
    JsonText text(64 + dir_.size() + names.size() + paths.size() + flags_.size() * 32 +
                  (order ? order->size() * 8 : 0));
    JsonWriter w(text);
    w.StartObject();
    write_field(w, "dir", std::string_view(dir_));
    key(w, "names");
    w.RawValue(names.data(), names.size(), rapidjson::kArrayType);
    key(w, "paths");
    w.RawValue(paths.data(), paths.size(), rapidjson::kArrayType);
    key(w, "exts");
    w.StartArray();
    for (const std::string& ext : exts_) write_json(w, ext);
    w.EndArray();
    key(w, "ext");
    w.StartArray();
    for (unsigned i : ext_) w.Uint(i);
    w.EndArray();
    key(w, "flags");
    w.StartArray();
    for (int f : flags_) w.Int(f);
    w.EndArray();
    key(w, "size");
    w.StartArray();
    for (uint64_t v : size_) w.Uint64(v);
    w.EndArray();
    // Times are 13 digits each; as differences (each modified time from the
    // one before, each created time from its modified time) most are a few
    // digits. The page adds them up exactly while every time is a safe
    // integer from 0 (as JSON numbers, larger ones are rounded either way).
    write_field(w, "deltas", deltas_);
    key(w, "modified");
    w.StartArray();
    int64_t before = 0;
    for (int64_t m : modified_) {
      w.Int64(deltas_ ? m - before : m);
      before = m;
    }
    w.EndArray();
    key(w, "created");
    w.StartArray();
    for (size_t i = 0; i < created_.size(); ++i) w.Int64(deltas_ ? created_[i] - modified_[i] : created_[i]);
    w.EndArray();
    if (order) {
      key(w, "order");
      w.StartArray();
      for (uint32_t i : *order) w.Uint(i);
      w.EndArray();
    }
    w.EndObject();
    return text.take();
  }

 private:
  std::string dir_;
  JsonText names_;
  JsonText paths_;
  JsonWriter names_w_;
  JsonWriter paths_w_;
  std::unordered_map<std::string, unsigned> ext_index_;
  std::vector<std::string> exts_;
  std::vector<unsigned> ext_;
  std::vector<int> flags_;
  std::vector<uint64_t> size_;
  std::vector<int64_t> modified_;
  std::vector<int64_t> created_;
  bool deltas_ = true;
};

std::string wire_listing(const std::vector<Entry>& entries) {
  WireListingWriter out;
  for (const Entry& e : entries) out.add(e);
  return out.finish();
}

void register_wire_commands(Backend& backend) {
  // list_dir's arguments and failures; only the answer's form differs.
  backend.add(std::string(kColumnsCommand), [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, bool, std::optional<ListingOrder>>("path", "hidden", "order");
    if (!args) return fail(args.error());
    auto& [path, hidden, order] = *args;
    std::optional<OrderKeys> keys;
    if (order) keys.emplace(*order);
    // Each entry goes into the columns as it is read. A front door that
    // takes the answer in parts gets a listing of each kListingPart entries
    // as soon as it is complete, and the rest as the answer.
    auto out = std::make_unique<WireListingWriter>();
    size_t in_part = 0;
    auto status = for_each_entry(
        path, hidden ? ShowHidden::Yes : ShowHidden::No,
        [&](const ListingSize& size) {
          if (keys) keys->reserve(size.entries, size.name_bytes);
          // In parts, each writer holds one part's entries.
          if (!call.parts || size.entries <= kListingPart) {
            out->reserve(size.entries, size.name_bytes);
          } else {
            out->reserve(kListingPart, size.name_bytes / size.entries * kListingPart);
          }
        },
        [&](const Entry& e) {
          out->add(e);
          if (keys) keys->add(e);
          if (call.parts && ++in_part == kListingPart) {
            (*call.parts)(out->finish());
            out = std::make_unique<WireListingWriter>();
            in_part = 0;
          }
        });
    if (!status) return fail(status.error());
    if (keys) {
      auto sorted = keys->sorted();
      if (sorted) return out->finish(&*sorted);
    }
    return out->finish();
  });
}

}  // namespace tessel
