/*
 * Checks ContentNeedle against a plain byte-by-byte rule. It uses fixed cases at the edges of the
 * ASCII fold, then random texts and haystacks that hit the vector scan at every alignment and
 * tail. It also checks matching_line's trimming and cuts, and that file_contains asks its stop
 * callback before each piece.
 */
#include "core/search/content_match.h"

#include <gtest/gtest.h>

#include <random>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

// The plain byte-by-byte rule the vector scan must agree with.
bool reference(const std::string& hay, const std::string& text) {
  // Folding both sides to lower case matches ContentNeedle, which lowers the text and ORs 0x20
  // into letter bytes only.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; };
  if (text.size() > hay.size()) return false;
  for (size_t i = 0; i + text.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < text.size() && fold(hay[i + k]) == fold(text[k])) ++k;
    if (k == text.size()) return true;
  }
  return false;
}

bool found(const std::string& hay, const std::string& text) {
  return ContentNeedle(text).found_in(reinterpret_cast<const unsigned char*>(hay.data()), hay.size());
}

TEST(ContentMatch, Cases) {
  struct Case {
    std::string hay, text;
    bool want;
  };
  // '@', '[', '`' and '{' sit just outside A–Z and a–z. OR 0x20 would turn '@' into '`' and '['
  // into '{', so these bytes must never be folded.
  const Case cases[] = {
      {"Dear INVOICE", "invoice", true},
      {"invoic", "invoice", false},
      {"@[`{", "`", true},          // bytes next to the letters are not letters
      {"@", "`", false},
      {"[", "{", false},
      {"\xc3\x89", "\xc3\xa9", false},  // É vs é: outside ASCII bytes must be equal
      {std::string(100, 'a') + "b", "ab", true},
      {std::string("a\0b", 3), std::string("\0B", 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hay + " / " + c.text);
    EXPECT_EQ(found(c.hay, c.text), c.want);
  }
}

TEST(ContentMatch, VectorScanAgreesWithTheByteRuleAtEveryAlignment) {
  std::mt19937 rng(7);
  // A small alphabet with both cases and a two-byte non-ASCII character makes matches frequent.
  const std::string alphabet = "aAbB-_ \xc3\x89";
  for (int round = 0; round < 3000; ++round) {
    // Haystacks of 0 to 89 bytes cover empty input, inputs shorter than the text, and the 16 and
    // 32 byte blocks with every tail length.
    std::string hay(rng() % 90, ' ');
    for (auto& c : hay) c = alphabet[rng() % alphabet.size()];
    std::string text(1 + rng() % 4, ' ');
    for (auto& c : text) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(found(hay, text), reference(hay, text)) << "[" << hay << "] [" << text << "]";
  }
}

TEST(ContentMatch, TheMatchingLineIsTrimmedAroundTheMatch) {
  struct Case {
    std::string hay, text, want;
  };
  const std::string long_head(100, 'a');
  const std::string long_tail(300, 'z');
  const Case cases[] = {
      {"first\n\t  Total: 42 EUR  \r\nlast", "total", "Total: 42 EUR"},
      {"only line", "only", "only line"},
      {long_head + " needle " + long_tail, "needle",
       "\u2026" + std::string(kLineBefore - 1, 'a') + " needle " + std::string(kLineLength - kLineBefore - 7, 'z') + "\u2026"},
      // The cut never splits a character.
      {"\xc3\xa9" + std::string(kLineBefore - 1, '-') + "x", "x", "\u2026" + std::string(kLineBefore - 1, '-') + "x"},
      {"bad \xff byte", "byte", "bad \xef\xbf\xbd byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hay);
    const ContentNeedle needle(c.text);
    auto data = reinterpret_cast<const unsigned char*>(c.hay.data());
    size_t at = needle.find_in(data, c.hay.size());
    ASSERT_NE(at, ContentNeedle::kNotFound);
    EXPECT_EQ(matching_line(data, c.hay.size(), at, c.text.size()), c.want);
  }
}

TEST(ContentMatch, AStopIsHeardBeforeTheNextPiece) {
  testing::TempDir dir;
  const std::string path = dir / "big.bin";
  testing::write_file(path, std::string(3 * kContentPiece, 'x') + "needle");
  const ContentNeedle needle("needle");
  std::vector<unsigned char> buffer;
  for (int pieces : {1, 2, 4}) {
    auto file = platform::ReadFile::open(path);
    ASSERT_TRUE(file);
    int asked = 0;
    // The callback counts how often it is asked and says stop after `pieces` asks. The text lies
    // in the fourth 256 KiB read.
    bool found = file_contains(*file, needle, buffer, [&] { return ++asked > pieces; });
    EXPECT_EQ(found, pieces == 4);  // the text is in the fourth piece
    // With 1 piece, the second ask stops before the second read, giving 2 asks. With 4 pieces, the
    // fourth read finds the text after 4 asks.
    EXPECT_EQ(asked, std::min(pieces, 4) + (pieces < 4 ? 1 : 0));
  }
}

}  // namespace
}  // namespace tessel
