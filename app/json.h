// Compact JSON for results and events, written with RapidJSON's Writer.
// Each record type has a `write_json(JsonWriter&, const T&)` overload that
// writes its fields in the record's order; to_json() turns any of them,
// lists and optionals of them included, into text.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/entries/entry.h"

namespace tessel {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Declared first so that each template finds the others for nested types.
template <class T>
void write_json(JsonWriter& w, const std::optional<T>& v);
template <class T>
void write_json(JsonWriter& w, const std::vector<T>& list);
template <class A, class B>
void write_json(JsonWriter& w, const std::pair<A, B>& p);
struct Entry;
void write_json(JsonWriter& w, const Entry& e);

inline void write_json(JsonWriter& w, std::nullptr_t) { w.Null(); }
inline void write_json(JsonWriter& w, bool v) { w.Bool(v); }
inline void write_json(JsonWriter& w, uint64_t v) { w.Uint64(v); }
inline void write_json(JsonWriter& w, int64_t v) { w.Int64(v); }
inline void write_json(JsonWriter& w, std::string_view v) {
  w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
}
inline void write_json(JsonWriter& w, const std::string& v) { write_json(w, std::string_view(v)); }
inline void write_json(JsonWriter& w, const char* v) { write_json(w, std::string_view(v)); }

template <class T>
void write_json(JsonWriter& w, const std::optional<T>& v) {
  if (v) {
    write_json(w, *v);
  } else {
    w.Null();
  }
}

template <class T>
void write_json(JsonWriter& w, const std::vector<T>& list) {
  w.StartArray();
  for (const auto& item : list) write_json(w, item);
  w.EndArray();
}

template <class A, class B>
void write_json(JsonWriter& w, const std::pair<A, B>& p) {
  w.StartArray();
  write_json(w, p.first);
  write_json(w, p.second);
  w.EndArray();
}

// Writes `"key":value`, for record writers.
template <class T>
void write_field(JsonWriter& w, std::string_view key, const T& value) {
  w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  write_json(w, value);
}

template <class T>
std::string to_json(const T& value) {
  rapidjson::StringBuffer buf;
  JsonWriter w(buf);
  write_json(w, value);
  return std::string(buf.GetString(), buf.GetSize());
}

// A JSON string literal for `text` (quotes and escapes included).
std::string json_string(std::string_view text);

}  // namespace tessel
