#include "core/text/utf8.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(Utf8, LossyReplacesEachBadSequence) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC3", "\xEF\xBF\xBD"},                          // truncated at the end
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},             // truncated three-byte sequence: one U+FFFD
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // emoji stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(lossy_utf8(c.in), c.want);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.want);
  }
}

TEST(Utf8, EscapedBytesComeBack) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"x\xED\xB3\xBF", "x\xFF"},                // U+DCFF
      {"\xED\xB2\x80y\xED\xB3\x83", "\x80y\xC3"},  // U+DC80, U+DCC3
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},           // U+D7FF is a real character
      {"\xED\xB2", "\xED\xB2"},                  // cut short: left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(bytes_from_escapes(c.in), c.want);
  }
}

TEST(Utf8, LowerCaseUsesFullUnicodeMapping) {
  EXPECT_EQ(to_lower("JPG"), "jpg");
  EXPECT_EQ(to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
  EXPECT_EQ(to_lower("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");    // ΣΑ -> σα
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");                  // İ -> i + combining dot (longer)
}

}  // namespace
}  // namespace tessel
