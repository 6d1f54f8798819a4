/*
 * Extracts readable text from office document XML. member_order arranges member names so that
 * numbered parts come in numeric order, and is_text_member picks the members that carry text.
 * xml_to_text then works in a fixed order: structural tags become newlines and tabs, every
 * remaining tag is removed, character references are decoded, and Unicode white space is trimmed
 * from both ends. Decoding after stripping keeps an escaped "&lt;" from being taken for a tag.
 */
#include "core/preview/markup_text.h"

#include <algorithm>
#include <limits>

#include "core/preview/encodings.h"

namespace tessel {

namespace {

// The ordering key for a member name: its non-digit characters in order, plus all its digits read
// as one number.
struct SortKey {
  std::string letters;
  uint64_t number = 0;
};

SortKey sort_key(std::string_view name) {
  SortKey key;
  bool overflow = false;
  for (char c : name) {
    if (c >= '0' && c <= '9') {
      uint64_t d = static_cast<uint64_t>(c - '0');
      // Overflow is checked before multiplying. On overflow the number becomes 0 at the end, so
      // the name sorts as if it carried no digits.
      if (key.number > (std::numeric_limits<uint64_t>::max() - d) / 10) overflow = true;
      key.number = key.number * 10 + d;
    } else {
      key.letters.push_back(c);
    }
  }
  if (overflow) key.number = 0;
  return key;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

struct Replacement {
  std::string_view from;
  std::string_view to;
};

// Closing paragraph, row and cell tags and break or tab elements become line breaks and tabs
// before strip_tags drops every tag. For example, "<w:p><w:t>a</w:t></w:p>" ends up as "a\n".
constexpr Replacement kTagTable[] = {
    {"</w:p>", "\n"},        {"<w:br/>", "\n"},           {"<w:tab/>", "\t"},
    {"</a:p>", "\n"},        {"</text:p>", "\n"},         {"</text:h>", "\n"},
    {"<text:tab/>", "\t"},   {"<text:line-break/>", "\n"}, {"</si>", "\n"},
    {"</row>", "\n"},        {"</c>", "\t"},              {"</table:table-row>", "\n"},
    {"</table:table-cell>", "\t"},
};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = s.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t last = 0;
  // Searching resumes in the original string after each match, so text inserted from `to` is never
  // matched again.
  while (pos != std::string::npos) {
    out.append(s, last, pos - last);
    out.append(to);
    last = pos + from.size();
    pos = s.find(from, last);
  }
  out.append(s, last, std::string::npos);
  s = std::move(out);
}

std::string strip_tags(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 2);
  bool in_tag = false;
  for (char c : s) {
    // Everything from '<' to the next '>' is dropped, and a stray '>' outside a tag is dropped
    // too.
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out.push_back(c);
    }
  }
  return out;
}

bool parse_number(std::string_view digits, int base, uint32_t& value) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0'
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
    if (d < 0) return false;
    v = v * base + static_cast<uint64_t>(d);
    // Checked at every digit, so `v` stays at most 0xFFFFFFFF and the next multiply by 16 plus a
    // digit cannot overflow 64 bits.
    if (v > 0xFFFFFFFFu) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

bool valid_code_point(uint32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// The text a reference name stands for, or false when it is not one we know.
bool decode_reference(std::string_view name, std::string& out) {
  if (name == "lt") return out.push_back('<'), true;
  if (name == "gt") return out.push_back('>'), true;
  if (name == "amp") return out.push_back('&'), true;
  if (name == "quot") return out.push_back('"'), true;
  if (name == "apos") return out.push_back('\''), true;
  if (name.empty() || name[0] != '#') return false;
  uint32_t cp = 0;
  // "#x41" reads 41 in base 16 and "#65" reads 65 in base 10, and both give 'A'. Values past
  // U+10FFFF or in the surrogate range are refused.
  bool ok = name.size() > 1 && name[1] == 'x' ? parse_number(name.substr(2), 16, cp) : parse_number(name.substr(1), 10, cp);
  if (!ok || !valid_code_point(cp)) return false;
  append_code_point(out, cp);
  return true;
}

size_t utf8_length_at(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

bool is_white_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// The code point of the valid UTF-8 sequence at s[i] (length `len`).
uint32_t code_point_at(std::string_view s, size_t i, size_t len) {
  auto c = static_cast<unsigned char>(s[i]);
  uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

}  // namespace

std::vector<size_t> member_order(const std::vector<std::string>& names) {
  std::vector<SortKey> keys;
  keys.reserve(names.size());
  for (const auto& n : names) keys.push_back(sort_key(n));
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // Letters decide first and the number second. For example, slide2.xml and slide10.xml share
    // the letters "slide.xml", so 2 comes before 10. Equal keys keep their input order.
    if (keys[a].letters != keys[b].letters) return keys[a].letters < keys[b].letters;
    return keys[a].number < keys[b].number;
  });
  return order;
}

bool is_text_member(std::string_view name) {
  return name == "word/document.xml" || name == "xl/sharedStrings.xml" || name == "content.xml" ||
         (starts_with(name, "ppt/slides/slide") && ends_with(name, ".xml"));
}

std::string decode_references(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(s.substr(i, amp - i));
    // The ';' must come within the next 10 characters. An unknown name such as "&nbsp;" keeps its
    // '&', and the scan resumes right after it.
    size_t semi = s.substr(amp + 1, 10).find(';');
    if (semi != std::string_view::npos && decode_reference(s.substr(amp + 1, semi), out)) {
      i = amp + 1 + semi + 1;
    } else {
      out.push_back('&');
      i = amp + 1;
    }
  }
  // min keeps the start in range when the loop ended with i at the end.
  out.append(s.substr(std::min(i, s.size())));
  return out;
}

std::string_view trim_white_space(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t len = std::min(utf8_length_at(s, start), s.size() - start);
    if (!is_white_space(code_point_at(s, start, len))) break;
    start += len;
  }
  size_t end = s.size();
  while (end > start) {
    // Steps back over continuation bytes to the lead byte of the last character.
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    if (!is_white_space(code_point_at(s, k, end - k))) break;
    end = k;
  }
  return s.substr(start, end - start);
}

std::string xml_to_text(std::string_view xml) {
  std::string s(xml);
  for (const auto& r : kTagTable) replace_all(s, r.from, r.to);
  return std::string(trim_white_space(decode_references(strip_tags(s))));
}

}  // namespace tessel
