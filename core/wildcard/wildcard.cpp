/*
 * Implements the filter language. A filter is split on ";" and "," into trimmed pieces. Each piece
 * is lower-cased and filed as an inclusion, or as an exclusion when it has a leading "-". A piece
 * holding "*" or "?" runs through wildcard_match, and any other piece is a substring search. Text
 * is walked by UTF-8 sequence length, clamped at the end of the string, so stray or cut bytes
 * count as one unit and never stop a scan. matches_filter builds a throwaway NameFilter per call,
 * so both give the same answer.
 */
#include "core/wildcard/wildcard.h"

#include "core/text/utf8.h"

namespace tessel {

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte,
// so that even ill-formed text always advances).
size_t char_len(unsigned char lead) {
  // Continuation bytes (0x80 to 0xBF) also land here, so a stray one counts as a single unit.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

size_t len_at(std::string_view s, size_t i) {
  size_t n = char_len(static_cast<unsigned char>(s[i]));
  // Clamps to the bytes left, so reads never pass the end: a 3-byte lead on the last byte gives 1.
  return n <= s.size() - i ? n : s.size() - i;
}

bool is_glob(std::string_view p) { return p.find_first_of("*?") != std::string_view::npos; }

// The code point at s[i] for a well-formed sequence of `n` bytes.
char32_t decode(std::string_view s, size_t i, size_t n) {
  auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (n) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// The Unicode White_Space characters; the page trims the same set.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t n = len_at(s, start);
    if (!is_space(decode(s, start, n))) break;
    start += n;
  }
  size_t end = s.size();
  while (end > start) {
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    if (!is_space(decode(s, k, end - k))) break;
    end = k;
  }
  return s.substr(start, end - start);
}

// Calls `piece` for every trimmed, non-empty piece of `filter`.
template <class F>
void for_each_piece(std::string_view filter, F&& piece) {
  size_t start = 0;
  for (;;) {
    size_t cut = filter.find_first_of(";,", start);
    // Pieces between separators may be empty or blank; "a, ;b" yields only "a" and "b" once
    // trimmed.
    std::string_view raw = filter.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    std::string_view t = trim(raw);
    if (!t.empty()) piece(t);
    if (cut == std::string_view::npos) return;
    start = cut + 1;
  }
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos;  // pattern position of the last "*"
  size_t star_n = 0;                     // name position that "*" matched from
  while (n < name.size()) {
    size_t nl = len_at(name, n);
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '?') {
        ++p;
        n += nl;
        continue;
      }
      if (pc == '*') {
        star = p++;
        star_n = n;
        continue;
      }
      size_t pl = len_at(pattern, p);
      // A literal matches only a name sequence of the same byte length with the same bytes.
      if (pl == nl && pattern.compare(p, pl, name, n, nl) == 0) {
        p += pl;
        n += nl;
        continue;
      }
    }
    // On a mismatch, or when the pattern is used up with name left, retry just after the last "*",
    // which now swallows one more name character. Example: "a*c" on "abc": "*" first takes
    // nothing, "c" fails on "b", so "*" takes "b" and "c" then matches "c".
    if (star == std::string_view::npos) return false;
    p = star + 1;
    star_n += len_at(name, star_n);
    n = star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matches_pattern(std::string_view pattern, std::string_view name) {
  std::string p = to_lower(pattern);
  std::string n = to_lower(name);
  if (is_glob(p)) return wildcard_match(p, n);
  // Plain text is a substring test, so an empty pattern matches every name.
  return n.find(p) != std::string::npos;
}

bool matches_filter(std::string_view filter, std::string_view name) { return NameFilter(filter).matches(name); }

NameFilter::NameFilter(std::string_view filter) {
  for_each_piece(filter, [&](std::string_view piece) {
    // A lone "-" is not an exclusion; it stays as plain text to find.
    bool exclusion = piece.size() > 1 && piece[0] == '-';
    if (exclusion) piece.remove_prefix(1);
    Pattern p{to_lower(piece), false};
    p.glob = is_glob(p.text);
    (exclusion ? exclude_ : include_).push_back(std::move(p));
  });
}

bool NameFilter::test(const Pattern& p, std::string_view lower_name) {
  if (p.glob) return wildcard_match(p.text, lower_name);
  return lower_name.find(p.text) != std::string_view::npos;
}

bool NameFilter::matches(std::string_view name) const {
  // Exclusions are tested before inclusions, so a name matching both is rejected.
  if (passes_all()) return true;
  std::string lower = to_lower(name);
  for (const auto& p : exclude_) {
    if (test(p, lower)) return false;
  }
  if (include_.empty()) return true;
  for (const auto& p : include_) {
    if (test(p, lower)) return true;
  }
  return false;
}

}  // namespace tessel
