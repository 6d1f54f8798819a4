// The RTF reader: a small walk over groups and control words that keeps the
// document's words and drops its destinations (fonts, styles, pictures).

#include <algorithm>
#include <string>
#include <vector>

#include "core/preview/encodings.h"
#include "core/preview/markup_text.h"

namespace tessel {

namespace {

// Only ASCII letters count, so a backslash before a non-ASCII letter takes the symbol branch of
// rtf_to_text.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The byte length of the UTF-8 character that starts at s[i].
size_t char_length(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The length comes from the lead byte alone and is clamped to the bytes left, so callers never
  // step past the end of s.
  size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(len, s.size() - i);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A control word's parameter: its text and, when it parses, its value.
struct Parameter {
  bool present = false;
  bool valid = false;
  long long value = 0;
};

Parameter parse_parameter(std::string_view digits) {
  Parameter p;
  if (digits.empty()) return p;
  p.present = true;
  bool negative = digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  // At most 18 digits keeps v * 10 + 9 within long long, so the loop cannot overflow. The caller
  // passes only an optional sign and digits.
  if (digits.empty() || digits.size() > 18) return p;  // "-" alone, or beyond any use
  long long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  p.valid = true;
  p.value = negative ? -v : v;
  return p;
}

bool is_destination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"info",     "pict",      "header",     "footer",
                                                  "fonttbl",  "colortbl",  "themedata",  "datastore",
                                                  "stylesheet", "latentstyles"};
  for (auto w : kSkipped) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

std::string rtf_to_text(std::string_view s) {
  std::string out;
  // Holds one flag per open group. A new group inherits its parent's flag, a destination or \*
  // sets it for the current group only, and } restores the parent's flag. The bottom entry is
  // never popped, so back() is always valid and an unmatched } is ignored.
  std::vector<bool> skip{false};
  long long uc = 0;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == '\n' || c == '\r') {
      ++i;
    } else if (c == '{') {
      skip.push_back(skip.back());
      ++i;
    } else if (c == '}') {
      if (skip.size() > 1) skip.pop_back();
      ++i;
    } else if (c != '\\') {
      // Plain text is copied in one run, up to the next backslash, brace or source line break.
      size_t end = s.find_first_of("\\{}\n\r", i);
      if (end == std::string_view::npos) end = n;
      if (!skip.back()) out.append(s.substr(i, end - i));
      i = end;
    } else if (i + 1 >= n) {
      break;  // a backslash at the very end
    } else if (char next = s[i + 1]; next == '\'') {
      // The next two characters (not bytes: a non-ASCII one is taken whole).
      size_t start = i + 2;
      size_t end = start;
      // This steps by characters, not bytes. \' followed by é gives a three-byte field that fails
      // the size check and is dropped along with the é.
      for (int k = 0; k < 2 && end < n; ++k) end += char_length(s, end);
      std::string_view hex = s.substr(start, std::min(end, n) - start);
      i = std::min(end, n);
      if (hex.size() == 2 && hex_value(hex[0]) >= 0 && hex_value(hex[1]) >= 0 && !skip.back()) {
        auto byte = static_cast<unsigned char>(hex_value(hex[0]) * 16 + hex_value(hex[1]));
        append_code_point(out, windows_1252_code_point(byte));
      }
    } else if (next == '*') {
      skip.back() = true;
      i += 2;
    } else if (next == '\\' || next == '{' || next == '}') {
      if (!skip.back()) out.push_back(next);
      i += 2;
    } else if (!is_letter(next)) {
      i += 1 + char_length(s, i + 1);
    } else {
      size_t start = i + 1;
      size_t k = start;
      while (k < n && is_letter(s[k])) ++k;
      std::string_view word = s.substr(start, k - start);
      size_t p = k;
      if (p < n && (s[p] == '-' || is_digit(s[p]))) {
        ++p;
        while (p < n && is_digit(s[p])) ++p;
      }
      Parameter param = parse_parameter(s.substr(k, p - k));
      // Only one space is consumed: \fs24 followed by two spaces leaves one space in the text.
      if (p < n && s[p] == ' ') ++p;
      i = p;
      if (word == "par" || word == "row" || word == "line") {
        if (!skip.back()) out.push_back('\n');
      } else if (word == "tab" || word == "cell") {
        if (!skip.back()) out.push_back('\t');
      } else if (word == "u") {
        if (!skip.back()) {
          if (param.valid) {
            // Negative values wrap as signed 16-bit: -4064 + 65536 = 61472, which is U+F020.
            long long v = param.value < 0 ? param.value + 65536 : param.value;
            if (v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
              append_code_point(out, static_cast<uint32_t>(v));
            }
          } else {
            out.push_back('?');
          }
        }
        // The fallback characters: skip that many bytes, never stopping
        // inside a UTF-8 sequence.
        size_t count = static_cast<size_t>(std::max(uc, 1LL));
        // Skipping counts bytes, then moves past any UTF-8 continuation bytes, so a multi-byte
        // fallback is never cut in half.
        i = std::min(n, i + count);
        while (i < n && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      } else if (word == "uc") {
        // A missing or malformed parameter resets the count to 1; a negative one means 0.
        uc = !param.valid ? 1 : param.value < 0 ? 0 : param.value;
      } else if (is_destination(word)) {
        skip.back() = true;
      }
    }
  }
  return out;
}

}  // namespace tessel
