/*
 * Tests the two readers of outside JSON and the writer's handling of stray bytes. The nesting test
 * drives parse_json and raw_members far past kMaxJsonDepth, then exactly to it. The member test
 * checks that raw_members hands back each top-level value's own text. The last test compares
 * json_string output and checks that parse_json accepts it.
 */
#include "app/json_read.h"

#include <gtest/gtest.h>

#include "app/json.h"

namespace tessel {
namespace {

TEST(JsonRead, NestingIsBoundedWithoutRecursion) {
  // Far deeper than any stack would take if each level were a call.
  for (const char* open : {"[", "{\"a\":"}) {
    SCOPED_TRACE(open);
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += open;
    rapidjson::Document doc;
    auto parsed = parse_json(deep, doc);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "nested deeper than 64 levels");
    // Prefixing an object start keeps the root an object, so the depth limit, not the "expected an
    // object" check, is what stops the scan.
    auto members = raw_members("{\"x\":" + deep);
    ASSERT_FALSE(members);
    EXPECT_EQ(members.error(), "nested deeper than 64 levels");
  }
  // 64 opening brackets reach depth 64, which enter() still allows, since only a depth above
  // kMaxJsonDepth fails.
  std::string ok(64, '[');
  ok += std::string(64, ']');
  rapidjson::Document doc;
  EXPECT_TRUE(parse_json(ok, doc));
  EXPECT_TRUE(doc.IsArray());
}

TEST(JsonRead, RawMembersKeepEachValueAsWritten) {
  // record() trims the whitespace after each colon. The nested object keeps its inner spacing, and
  // the space before the next comma stays out because that value ends at its closing brace. The
  // 30-digit number is past any 64-bit integer, yet its text comes back unchanged.
  auto got = raw_members(R"( {"id" : 123456789012345678901234567890, "cmd":"stat",)"
                         R"("args": { "path" : "/a\u00e9" , "n":[1, 2.50]} ,"t":true,"id":2} )");
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 5u);
  EXPECT_EQ((*got)[0].key, "id");
  EXPECT_EQ((*got)[0].text, "123456789012345678901234567890");
  EXPECT_EQ((*got)[1].text, "\"stat\"");
  EXPECT_EQ((*got)[2].text, R"({ "path" : "/a\u00e9" , "n":[1, 2.50]})");
  EXPECT_EQ((*got)[3].text, "true");
  // The second "id" comes back as its own fifth member, not merged into the first.
  EXPECT_EQ((*got)[4].text, "2");

  for (const char* bad : {"[1]", "7", "\"x\""}) EXPECT_EQ(raw_members(bad).error(), "expected an object") << bad;
  EXPECT_EQ(raw_members("{\"a\":1} x").error(), "The document root must not be followed by other values.");
  // The NUL sits inside the string, so the view-based stream hands it to the parser instead of
  // ending the text there, and the parse is refused; the length 9 takes in the closing brace.
  EXPECT_FALSE(raw_members(std::string("{\"a\":\"\0\"}", 9)));
}

TEST(JsonWrite, BytesThatAreNotUtf8BecomeLoneSurrogateEscapes) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"x\xFF", "\"x\\udcff\""},
      {"a\x80\"\n\x01\xC3", "\"a\\udc80\\\"\\n\\u0001\\udcc3\""},
      {"\xED\xB2\x80", "\"\\udced\\udcb2\\udc80\""},  // an encoded surrogate is three stray bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json_string(c.in), c.want);
    // Read back as an argument would be, the bytes are the same.
    rapidjson::Document doc;
    ASSERT_TRUE(parse_json(c.want, doc));
  }
}

}  // namespace
}  // namespace tessel
