// Compact JSON for results and events, written with RapidJSON's Writer.
// Each record type has a `write_json(JsonWriter&, const T&)` overload that
// writes its fields in the record's order (all of them in app/records.h);
// to_json() turns any of them, lists and optionals of them included, into
// text.
#pragma once

#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace tessel {

// The text a JsonWriter writes: a std::string that grows as needed and is
// handed over whole by take(), so a result is never copied out of a buffer.
// Room is reserved, not filled: room made for more than is written costs no
// writes (and no memory the system has to hand out).
class JsonText {
 public:
  using Ch = char;

  // `expected`: about how long the text will get; room for that is made at
  // once (more is made when needed).
  explicit JsonText(size_t expected = 0);

  // The stream interface RapidJSON's Writer uses.
  void Put(char c) {
    make_room(1);
    text_.push_back(c);
  }
  void Flush() {}

  // Makes sure `n` more characters fit.
  void make_room(size_t n) {
    if (text_.capacity() - text_.size() < n) grow(n);
  }
  // Appends a character that make_room() made room for.
  void put_unsafe(char c) { text_.push_back(c); }
  // Appends `s`, making room for it.
  void append(std::string_view s) {
    make_room(s.size());
    text_.append(s);
  }

  // The text written so far; the stream is left empty.
  std::string take();

 private:
  void grow(size_t n);

  std::string text_;
};

// RapidJSON's Writer announces each run of characters before writing them
// (found by argument-dependent lookup, preferred over its generic versions).
inline void PutReserve(JsonText& out, size_t n) { out.make_room(n); }
inline void PutUnsafe(JsonText& out, char c) { out.put_unsafe(c); }

// RapidJSON's Writer, which also lets a record writer put a value's text
// straight into the stream (see raw_value).
class JsonWriter : public rapidjson::Writer<JsonText> {
 public:
  using rapidjson::Writer<JsonText>::Writer;
  // Starts a value of `type` whose text the caller then appends, whole, to
  // the stream returned (the comma before it is written here).
  JsonText& raw_value(rapidjson::Type type) {
    RawValue("", 0, type);
    return *os_;
  }
};

// Appends `v` as a JSON string literal, exactly as write_json writes it.
void append_json_string(JsonText& out, std::string_view v);

// Declared first so that each template finds the others for nested types.
template <class T>
void write_json(JsonWriter& w, const std::optional<T>& v);
template <class T>
void write_json(JsonWriter& w, const std::vector<T>& list);
template <class A, class B>
void write_json(JsonWriter& w, const std::pair<A, B>& p);

inline void write_json(JsonWriter& w, std::nullptr_t) { w.Null(); }
inline void write_json(JsonWriter& w, bool v) { w.Bool(v); }
inline void write_json(JsonWriter& w, uint64_t v) { w.Uint64(v); }
inline void write_json(JsonWriter& w, int64_t v) { w.Int64(v); }
// Text as a JSON string. Bytes that are not part of well-formed UTF-8 (a
// file name from another system) are written as the lone surrogates
// "\udc80".."\udcff", so the name comes back byte for byte.
void write_json(JsonWriter& w, std::string_view v);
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
  JsonText text;
  JsonWriter w(text);
  write_json(w, value);
  return text.take();
}

// A JSON string literal for `text` (quotes and escapes included).
std::string json_string(std::string_view text);

}  // namespace tessel
