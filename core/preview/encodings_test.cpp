/*
 * Table-driven checks of the text test, decoding and encoding. Each case is named in SCOPED_TRACE,
 * so a failure shows which input broke.
 */
#include "core/preview/encodings.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using namespace std::string_literals;

TEST(LooksLikeText, MarksZeroBytesAndTheTwoPercentRule) {
  struct Case {
    const char* name;
    std::string bytes;
    bool want;
  };
  std::string hundred(100, 'a');
  std::string one_control = hundred, two_control = hundred;
  // One control byte in 100 is 1 %, under the limit; two make exactly 2 %, which fails.
  one_control[10] = '\x01';
  two_control[10] = two_control[20] = '\x01';
  // 8192 letters and then a zero: the zero falls just outside the sampled window, so the bytes
  // still pass as text.
  std::string late_zero = std::string(8192, 'a') + '\0';
  const Case cases[] = {
      {"empty", "", true},
      {"UTF-16 LE mark with zeros", "\xFF\xFE" "a\0b\0"s, true},
      {"UTF-16 BE mark", "\xFE\xFF\0a"s, true},
      {"UTF-8 mark", "\xEF\xBB\xBF", true},
      {"UTF-16 without a mark", "a\0b\0"s, false},
      {"four zero bytes", "\0\0\0\0"s, false},
      {"zero after 8192 bytes", late_zero, true},
      {"1 control byte in 100", one_control, true},
      {"2 control bytes in 100", two_control, false},
      {"tabs, breaks, escapes", "\t\n\v\f\r\x1B\t\n\x1B\x1B", true},
      {"DEL and high bytes", "\x7F\x80\xFF\xFE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(looks_like_text(c.bytes), c.want);
  }
}

TEST(DecodeText, TakesTheFirstRuleThatApplies) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    std::string_view encoding;
  };
  // Rule order is tested: a mark wins over content, and any bad byte sends everything to
  // Windows-1252. Only a cut at the very end keeps UTF-8 with U+FFFD.
  const Case cases[] = {
      {"empty", "", "", kUtf8},
      {"only a UTF-8 mark", "\xEF\xBB\xBF", "", kUtf8Bom},
      {"UTF-8 mark and a bad byte", "\xEF\xBB\xBF" "a\xFF", "a\xEF\xBF\xBD", kUtf8Bom},
      {"only FF FE", "\xFF\xFE", "", kUtf16Le},
      {"UTF-16 LE, odd last byte dropped", "\xFF\xFEh\0i\0!"s, "hi", kUtf16Le},
      {"UTF-16 BE with a pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80", kUtf16Be},
      {"UTF-16 LE lone surrogate", "\xFF\xFE\x00\xD8" "a\0"s, "\xEF\xBF\xBD" "a", kUtf16Le},
      {"valid UTF-8", "caf\xC3\xA9", "caf\xC3\xA9", kUtf8},
      {"stray E9", "caf\xE9 ok", "caf\xC3\xA9 ok", kWindows1252},
      {"stray byte makes valid sequences 1252 too", "\xC3\xA9 \xE9!", "\xC3\x83\xC2\xA9 \xC3\xA9!", kWindows1252},
      {"1252 high table", "\x80\x81\x8D\x9F", "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC5\xB8", kWindows1252},
      {"cut inside a character", "ab\xE2\x82", "ab\xEF\xBF\xBD", kUtf8},
      {"cut after a lead byte", "ab\xF0", "ab\xEF\xBF\xBD", kUtf8},
      {"bad then cut", "\xFF" "ab\xE2\x82", "\xC3\xBF" "ab\xC3\xA2\xE2\x80\x9A", kWindows1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedText d = decode_text(c.bytes);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.encoding, c.encoding);
  }
}

TEST(EncodeText, OnlyUtf16LeAndUtf8BomChangeTheBytes) {
  // A character beyond U+FFFF becomes a surrogate pair, each unit little-endian after the FF FE
  // mark.
  EXPECT_EQ(encode_text("h\xC3\xA9\xF0\x9F\x98\x80", kUtf16Le), "\xFF\xFEh\0\xE9\0\x3D\xD8\x00\xDE"s);
  EXPECT_EQ(encode_text("a\r\nb", kUtf8Bom), "\xEF\xBB\xBF" "a\r\nb");
  // Every other label, known or not, writes the UTF-8 bytes and the line endings unchanged.
  for (auto label : {kUtf8, kUtf16Be, kWindows1252, kBinary, std::string_view("nonsense")}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(encode_text("caf\xC3\xA9\r\n", label), "caf\xC3\xA9\r\n");
  }
}

}  // namespace
}  // namespace tessel
