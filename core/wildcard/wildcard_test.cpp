/*
 * Runs the matchers against the JSON case table shared with the page, checks that NameFilter
 * agrees with matches_filter, and compares the greedy glob with the reference glob on random
 * input. It also covers a many-star case and ill-formed UTF-8.
 */
#include "test_support/reference_glob.h"
#include "core/wildcard/wildcard.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>

namespace tessel {
namespace {

// The case table shared with the page's matcher.
rapidjson::Document load_cases() {
  // The table is found beside this source through __FILE__, so it is read from the source tree
  // when the test runs.
  auto path = std::filesystem::path(__FILE__).parent_path() / "wildcard_cases.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document doc;
  doc.Parse(text.str().c_str());
  EXPECT_FALSE(doc.HasParseError()) << path;
  return doc;
}

template <class F>
void run_table(const rapidjson::Document& doc, const char* key, F&& fn) {
  ASSERT_TRUE(doc.HasMember(key));
  const auto& rows = doc[key];
  ASSERT_GT(rows.Size(), 0u);
  for (const auto& row : rows.GetArray()) {
    // Each row is [pattern or filter, name, expected result].
    std::string a = row[0].GetString(), b = row[1].GetString();
    SCOPED_TRACE(std::string(key) + ": [" + a + "] vs [" + b + "]");
    EXPECT_EQ(fn(a, b), row[2].GetBool());
  }
}

TEST(Wildcard, SharedCaseTable) {
  auto doc = load_cases();
  run_table(doc, "wildcard", [](const std::string& p, const std::string& n) { return wildcard_match(p, n); });
  run_table(doc, "pattern", [](const std::string& p, const std::string& n) { return matches_pattern(p, n); });
  run_table(doc, "filter", [](const std::string& f, const std::string& n) { return matches_filter(f, n); });
}

TEST(Wildcard, NameFilterAgreesWithMatchesFilter) {
  auto doc = load_cases();
  for (const auto& row : doc["filter"].GetArray()) {
    NameFilter f(row[0].GetString());
    EXPECT_EQ(f.matches(row[1].GetString()), row[2].GetBool()) << row[0].GetString();
  }
  // Pieces made only of spaces or separators are dropped, which leaves nothing to test.
  EXPECT_TRUE(NameFilter(" ; , ").passes_all());
  EXPECT_FALSE(NameFilter("-x").passes_all());
}

TEST(Wildcard, GreedyMatchAgreesWithTheTextbookGlob) {
  // The fixed seed keeps all 20000 cases the same on every run. Short lengths (pattern 0 to 6,
  // name 0 to 8) over two letters make matches frequent.
  std::mt19937 rng(42);
  const std::string pattern_chars = "ab*?", name_chars = "ab";
  for (int round = 0; round < 20000; ++round) {
    std::string p(rng() % 7, ' '), n(rng() % 9, ' ');
    for (auto& c : p) c = pattern_chars[rng() % pattern_chars.size()];
    for (auto& c : n) c = name_chars[rng() % name_chars.size()];
    ASSERT_EQ(wildcard_match(p, n), reference_glob(p, n)) << "[" << p << "] [" << n << "]";
  }
}

TEST(Wildcard, ManyStarsOnALongNameStayFast) {
  // An exponential matcher would not finish this; the greedy one is quadratic.
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "a*";
  pattern += "b";
  std::string name(5000, 'a');
  // The name holds no "b", so the final literal never matches; without it the pattern ends in "*"
  // and matches.
  EXPECT_FALSE(wildcard_match(pattern, name));
  EXPECT_TRUE(wildcard_match(pattern.substr(0, pattern.size() - 1), name));
}

TEST(Wildcard, IllFormedTextNeverStopsTheMatcher) {
  EXPECT_TRUE(matches_pattern("*", "\xff\xfe"));
  EXPECT_TRUE(matches_pattern("?", "\xff"));  // one U+FFFD after repair
  // len_at clamps the 3-byte lead to the 2 bytes present, so "?" takes both.
  EXPECT_TRUE(wildcard_match("?", "\xe2\x82"));  // a cut sequence is one unit
  // Both lone lead bytes clamp to length 1 and compare equal once "*" has taken "a".
  EXPECT_TRUE(wildcard_match("*\xe2", "a\xe2"));
}

}  // namespace
}  // namespace tessel
