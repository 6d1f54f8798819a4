#include "app/json.h"

#include <algorithm>

#include "core/text/utf8.h"
#include "platform/memory.h"

namespace tessel {

namespace {

// From this size on, a text's room is asked for in large pages.
constexpr size_t kLargeText = size_t{2} << 20;

bool is_ascii(std::string_view v) {
  for (char c : v) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The JSON string literal of `v`, written as RapidJSON writes one, with each
// stray byte as its lone-surrogate escape.
std::string escaped_literal(std::string_view v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(v.size() + 16);
  out.push_back('"');
  for (size_t i = 0; i < v.size();) {
    const auto c = static_cast<unsigned char>(v[i]);
    const size_t n = utf8_sequence_length(v, i);
    if (n == 0) {
      out.append("\\udc");
      out.push_back(static_cast<char>(kHex[c >> 4] | 0x20));
      out.push_back(static_cast<char>(kHex[c & 0xF] | 0x20));
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      switch (c) {
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
      }
    } else {
      out.append(v.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

}  // namespace

void write_json(JsonWriter& w, std::string_view v) {
  if (is_ascii(v) || is_valid_utf8(v)) {
    w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    return;
  }
  const std::string literal = escaped_literal(v);
  w.RawValue(literal.data(), literal.size(), rapidjson::kStringType);
}

void append_json_string(JsonText& out, std::string_view v) {
  bool plain = true;
  for (char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (!plain) {
    out.append(escaped_literal(v));
    return;
  }
  out.make_room(v.size() + 2);
  out.put_unsafe('"');
  out.append(v);
  out.put_unsafe('"');
}

JsonText::JsonText(size_t expected) {
  if (expected > 0) grow(expected);
}

void JsonText::grow(size_t n) {
  // Doubling keeps the copies a growing text costs to about its final length.
  const size_t room = std::max({text_.capacity() * 2, text_.size() + n, size_t{256}});
  text_.reserve(room);
  // The advice comes before the text is written: the writing is what
  // faults its pages in.
  if (room >= kLargeText) platform::prefer_large_pages(text_.data(), text_.capacity());
}

std::string JsonText::take() {
  std::string out = std::move(text_);
  text_.clear();  // a moved-from string is only known to be valid
  return out;
}

std::string json_string(std::string_view text) { return to_json(text); }

}  // namespace tessel
