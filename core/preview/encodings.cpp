/*
 * Screens bytes for text and converts between bytes and UTF-8. looks_like_text is a cheap screen
 * over the first 8192 bytes. decode_text picks an encoding by byte-order mark, then by a strict
 * UTF-8 check, and falls back to Windows-1252. encode_text turns the page's UTF-8 back into bytes
 * for the label that decode_text returned. append_code_point is the shared UTF-8 writer for the
 * Windows-1252 and UTF-16 decoders.
 */
#include "core/preview/encodings.h"

#include <algorithm>

#include "core/text/utf8.h"

namespace tessel {

namespace {

constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80–87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88–8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90–97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98–9F
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Where UTF-8 validation stops: the offset of the first ill-formed sequence
// and whether that sequence is merely cut off by the end of the bytes.
struct Utf8Check {
  size_t valid_up_to = 0;
  bool valid = true;
  bool incomplete_at_end = false;
};

Utf8Check check_utf8(std::string_view s) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = b(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte sets the sequence length: C2–DF give two, E0–EF three and F0–F4 four. 80–C1
    // and F5–FF can start no sequence.
    size_t need = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (need == 0) return {i, false, false};
    size_t k = 1;
    for (; k < need && i + k < s.size(); ++k) {
      unsigned char d = b(i + k);
      unsigned char lo = 0x80, hi = 0xBF;
      // Only the second byte carries extra limits. After E0 it must be A0 or more, and after F0 it
      // must be 90 or more, which refuses overlong forms. After ED it stops at 9F, refusing
      // surrogates. After F4 it stops at 8F, staying at or below U+10FFFF.
      if (k == 1) {
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      if (d < lo || d > hi) return {i, false, false};
    }
    // Example: for "ab\xE2\x82", i=2 needs 3 bytes; one continuation checks out, then the input
    // ends, giving {2, false, true}.
    if (k < need) return {i, false, true};  // every byte so far fits: cut by the end
    i += need;
  }
  return {s.size(), true, false};
}

}  // namespace

bool looks_like_text(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF") || starts_with(bytes, "\xEF\xBB\xBF")) {
    return true;
  }
  size_t n = std::min<size_t>(bytes.size(), 8192);
  size_t control = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return false;
    // Tab, line feed, vertical tab, form feed and carriage return (9–13) and escape (27) are
    // normal in text and are not counted.
    if ((c <= 8) || (c >= 14 && c <= 31 && c != 27)) ++control;
  }
  // The count must stay under 2 % of the sampled bytes. With 100 bytes, one control gives 100 <
  // 200, which is text; two give 200 < 200, which is not.
  return control * 100 < n * 2;
}

void append_code_point(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

uint32_t windows_1252_code_point(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) append_code_point(out, windows_1252_code_point(static_cast<unsigned char>(ch)));
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) -> uint32_t {
    auto b0 = static_cast<unsigned char>(bytes[2 * k]), b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
    return big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (size_t k = 0; k < units; ++k) {
    uint32_t u = unit(k);
    // A high surrogate pairs only with a following low one, and both units are consumed. For
    // example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      uint32_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    append_code_point(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return out;
}

DecodedText decode_text(std::string_view bytes) {
  if (starts_with(bytes, "\xEF\xBB\xBF")) return {lossy_utf8(bytes.substr(3)), kUtf8Bom};
  if (starts_with(bytes, "\xFF\xFE")) return {decode_utf16(bytes.substr(2), false), kUtf16Le};
  if (starts_with(bytes, "\xFE\xFF")) return {decode_utf16(bytes.substr(2), true), kUtf16Be};
  Utf8Check check = check_utf8(bytes);
  if (check.valid) return {std::string(bytes), kUtf8};
  // Any ill-formed byte inside the data sends the whole input to Windows-1252, even when the end
  // is also cut.
  if (!check.incomplete_at_end) return {decode_windows_1252(bytes), kWindows1252};
  // When the only problem is a sequence cut by the end, the valid prefix is kept and U+FFFD stands
  // in for the partial character.
  std::string text(bytes.substr(0, check.valid_up_to));
  text += "\xEF\xBF\xBD";
  return {std::move(text), kUtf8};
}

std::string encode_text(std::string_view text, std::string_view encoding) {
  if (encoding == kUtf8Bom) return "\xEF\xBB\xBF" + std::string(text);
  // Every other label, UTF-16 BE included, stores the UTF-8 text unchanged.
  if (encoding != kUtf16Le) return std::string(text);
  std::string valid = lossy_utf8(text);
  std::string out = "\xFF\xFE";
  out.reserve(2 + valid.size() * 2);
  auto put = [&](uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  size_t i = 0;
  while (i < valid.size()) {
    auto c = static_cast<unsigned char>(valid[i]);
    uint32_t cp;
    // The length comes from the lead byte alone, so this loop relies on `valid` being well-formed
    // UTF-8.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    i += len;
    // Above U+FFFF the code point splits into a surrogate pair, each unit written low byte first.
    // For example, 0x1F600 - 0x10000 = 0xF600 gives D800 + 0x3D and DC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

}  // namespace tessel
