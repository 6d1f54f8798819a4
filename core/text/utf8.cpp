/*
 * UTF-8 helpers: checking that bytes are well-formed, repairing them by replacing each ill-formed
 * part with U+FFFD, turning bytes carried as U+DC80..U+DCFF back into raw bytes, and lower-casing.
 * sequence_length decides what is well-formed, and both is_valid_utf8 and lossy_utf8 rely on it,
 * with bad_length setting how much one U+FFFD replaces. to_lower handles ASCII itself and hands
 * other text, repaired first, to ICU.
 */
#include "core/text/utf8.h"

#include <cstdint>
#include <cstring>

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace tessel {

namespace {

// Length of the well-formed sequence at s[i], or 0 when it is ill-formed.
size_t sequence_length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // For example E2 82 AC gives 3, but E0 80 80 is overlong and gives 0. C0, C1, F5 to FF and a
  // lone continuation byte never start a sequence and fall through to 0.
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = s.size() - i;
  auto cont = [&](size_t k) { return (b(i + k) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) > 0x9F) return 0;   // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) > 0x8F) return 0;   // above U+10FFFF
    return 4;
  }
  return 0;
}

// Length of the maximal ill-formed prefix to replace by one U+FFFD (the
// Unicode "substitution of maximal subparts" practice).
size_t bad_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Length the lead byte asks for; F5 and above ask for 4 but are cut to 1 when the first
  // continuation is checked. For F0 9F 41, F0 wants 4, 9F passes the F0 rule, 41 is no
  // continuation, so k = 2: one U+FFFD replaces F0 9F and 41 is kept.
  size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
  size_t k = 1;
  while (k < want && i + k < s.size()) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    bool ok = (d & 0xC0) == 0x80;
    if (k == 1) {
      if (c == 0xE0) ok = ok && d >= 0xA0;
      if (c == 0xED) ok = ok && d <= 0x9F;
      if (c == 0xF0) ok = ok && d >= 0x90;
      if (c == 0xF4) ok = ok && d <= 0x8F;
      if (c > 0xF4) ok = false;
    }
    if (!ok) break;
    ++k;
  }
  return k;
}

bool is_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

size_t utf8_sequence_length(std::string_view s, size_t i) { return sequence_length(s, i); }

std::string bytes_from_escapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    if (b(i) == 0xED && i + 2 < s.size() && (b(i + 1) == 0xB2 || b(i + 1) == 0xB3) && (b(i + 2) & 0xC0) == 0x80) {
      // U+DC80..U+DCFF: 1110'1101 1011'001x 10xx'xxxx carries the byte's low seven bits and its top bit.
      out.push_back(static_cast<char>(0x80 | ((b(i + 1) & 1) << 6) | (b(i + 2) & 0x3F)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII (most names) need no decoding: eight bytes at a time.
    while (i + 8 <= s.size()) {
      uint64_t word;
      // memcpy reads the eight bytes without assuming any alignment.
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (i == s.size()) break;
    size_t n = sequence_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  // Well-formed input is returned unchanged, so the slower repair loop runs only for bad input.
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // Each U+FFFD is three bytes standing for at least one, so the output may outgrow the input.
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    size_t n = sequence_length(s, i);
    if (n != 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad_length(s, i);
    }
  }
  return out;
}

std::string to_lower(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  // ICU gets repaired text; if any ICU step fails, the repaired text is returned without
  // lower-casing.
  std::string text = lossy_utf8(s);
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  // A first call with no buffer only measures: len16 gets the needed length and status an overflow
  // error, which is cleared before the real call.
  u_strFromUTF8(nullptr, 0, &len16, text.data(), static_cast<int32_t>(text.size()), &status);
  status = U_ZERO_ERROR;
  std::vector<UChar> wide(static_cast<size_t>(len16) + 1);
  u_strFromUTF8(wide.data(), len16 + 1, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return text;
  // Lower-casing can lengthen a string (for example U+0130); ask for the size first.
  status = U_ZERO_ERROR;
  // The empty locale string asks for root locale rules.
  int32_t lower_len = u_strToLower(nullptr, 0, wide.data(), len16, "", &status);
  std::vector<UChar> lower(static_cast<size_t>(lower_len) + 1);
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), lower_len + 1, wide.data(), len16, "", &status);
  if (U_FAILURE(status)) return text;
  int32_t len8 = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &len8, lower.data(), lower_len, &status);
  // The buffer holds exactly len8 bytes with no room for a terminator, so the not-terminated
  // warning is expected and accepted.
  std::string out(static_cast<size_t>(len8), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), len8, nullptr, lower.data(), lower_len, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return text;
  return out;
}

}  // namespace tessel
