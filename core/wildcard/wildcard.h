// The filter language used wherever the user types names to look for: a
// list of patterns separated by ";" or ",", each either a glob ("*" any run,
// "?" one character) matched against the whole name, or plain text found
// anywhere in it; a piece starting with "-" excludes. Case never matters and
// every text is a valid filter. The page keeps a twin of these rules
// (ui/src/lib/wildcard.ts); core/wildcard/wildcard_cases.json holds the
// cases both must agree on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Whole-name glob match of two already lower-cased UTF-8 texts. "?" takes
// one Unicode scalar value. Greedy with one back-tracking point: at worst
// O(pattern length × name length), never exponential.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Lower-cases both; a pattern holding "*" or "?" is a glob, any other text
// matches when the name contains it (the empty text is in every name).
bool matches_pattern(std::string_view pattern, std::string_view name);

// The list rule: no pieces lets everything through; an exclusion that
// matches rejects; with no inclusions the name passes, else it passes when
// one inclusion matches.
bool matches_filter(std::string_view filter, std::string_view name);

// A filter split and lower-cased once, for testing many names with the same
// results as matches_filter (the search tests every name of a tree).
class NameFilter {
 public:
  explicit NameFilter(std::string_view filter);

  // True when everything passes (no pieces), so a caller may skip the test.
  bool passes_all() const { return include_.empty() && exclude_.empty(); }
  bool matches(std::string_view name) const;

 private:
  struct Pattern {
    std::string text;  // lower-cased
    bool glob = false;
  };
  static bool test(const Pattern& p, std::string_view lower_name);

  std::vector<Pattern> include_;
  std::vector<Pattern> exclude_;
};

}  // namespace tessel
