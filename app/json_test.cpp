#include "app/json.h"

#include <rapidjson/stringbuffer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tessel {
namespace {

// One document for any RapidJSON writer: strings that need escapes, long
// and short ones, non-ASCII text, and numbers of every width.
template <class Writer>
void write_document(Writer& w) {
  w.StartArray();
  for (int i = 0; i < 2000; ++i) {
    std::string s = "item " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x');
    if (i % 3 == 0) s += "\"quoted\"\n\t\\";
    if (i % 5 == 0) s += "\x01\xC3\xA9";
    w.StartObject();
    w.Key("name");
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    w.Key("n");
    w.Int64(-static_cast<int64_t>(i) * 1234567891011);
    w.Key("u");
    w.Uint64(std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(i));
    w.Key("b");
    w.Bool(i % 2 == 0);
    w.Key("z");
    w.Null();
    w.EndObject();
  }
  w.EndArray();
}

TEST(JsonText, SameTextWhateverRoomIsMadeFirst) {
  rapidjson::StringBuffer reference;
  rapidjson::Writer<rapidjson::StringBuffer> reference_writer(reference);
  write_document(reference_writer);
  const std::string want(reference.GetString(), reference.GetSize());
  ASSERT_GT(want.size(), 200000u);

  // No room, a little, one short, exactly enough and far too much: growing
  // must neither lose nor repeat a character, and take() gives back only
  // what was written.
  for (size_t expected : {size_t{0}, size_t{1}, size_t{255}, want.size() - 1, want.size(), want.size() * 3}) {
    SCOPED_TRACE(expected);
    JsonText text(expected);
    JsonWriter w(text);
    write_document(w);
    EXPECT_EQ(text.take(), want);
    EXPECT_EQ(text.take(), "");
  }
}

// Strings appended straight into the text come out as the writer writes
// them: escapes, UTF-8 kept, stray bytes as lone surrogates.
TEST(JsonText, AppendedStringsAsTheWriterWritesThem) {
  for (std::string_view v : {std::string_view(""), std::string_view("plain name.txt"), std::string_view("say \"hi\"\\"),
                             std::string_view("tab\tnew\nline\x01\x1f\x7f"), std::string_view("caf\xC3\xA9 \xE2\x82\xAC"),
                             std::string_view("x\xFF y\x80"), std::string_view("\xED\xB2\x80"),
                             std::string_view("nul\0in", 6)}) {
    SCOPED_TRACE(std::string(v));
    JsonText text;
    append_json_string(text, v);
    EXPECT_EQ(text.take(), to_json(v));
  }
}

// A value appended raw takes its place among the writer's own, the commas
// between them written.
TEST(JsonText, RawValuesAmongTheWritersOwn) {
  JsonText text;
  JsonWriter w(text);
  w.StartArray();
  w.raw_value(rapidjson::kObjectType).append("{}");
  w.Int64(1);
  w.raw_value(rapidjson::kObjectType).append("{\"a\":2}");
  w.StartObject();
  w.Key("k");
  w.raw_value(rapidjson::kArrayType).append("[]");
  w.EndObject();
  w.EndArray();
  EXPECT_EQ(text.take(), "[{},1,{\"a\":2},{\"k\":[]}]");
}

}  // namespace
}  // namespace tessel
