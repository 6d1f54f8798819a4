#include "app/json.h"

#include <algorithm>

#include "platform/memory.h"

namespace tessel {

namespace {

// From this size on, a text's room is asked for in large pages.
constexpr size_t kLargeText = size_t{2} << 20;

}  // namespace

JsonText::JsonText(size_t expected) {
  if (expected > 0) grow(expected);
}

void JsonText::grow(size_t n) {
  // Doubling keeps the copies a growing text costs to about its final length.
  const size_t room = std::max({text_.size() * 2, used_ + n, size_t{256}});
  if (room >= kLargeText) {
    // The room is allocated first and filled after the advice: the filling
    // is what faults its pages in.
    text_.reserve(room);
    platform::prefer_large_pages(text_.data(), text_.capacity());
  }
  text_.resize(room);
}

std::string JsonText::take() {
  text_.resize(used_);
  std::string out = std::move(text_);
  text_.clear();  // a moved-from string is only known to be valid
  used_ = 0;
  return out;
}

void write_json(JsonWriter& w, const Entry& e) {
  w.StartObject();
  write_field(w, "name", e.name);
  write_field(w, "path", e.path);
  write_field(w, "is_dir", e.is_dir);
  write_field(w, "size", e.size);
  write_field(w, "modified", e.modified);
  write_field(w, "created", e.created);
  write_field(w, "hidden", e.hidden);
  write_field(w, "system", e.system);
  write_field(w, "readonly", e.readonly);
  write_field(w, "is_link", e.is_link);
  write_field(w, "ext", e.ext);
  write_field(w, "broken_link", e.broken_link);
  w.EndObject();
}

std::string json_string(std::string_view text) { return to_json(text); }

}  // namespace tessel
