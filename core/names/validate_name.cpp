/*
 * Checks a proposed file or folder name against a fixed sequence of tests and returns the message
 * of the first one that fails, or nothing when all pass. trim_name passes the bytes through
 * lossy_utf8 and strips Unicode white space from both ends. validate_name works on that trimmed
 * text, testing in turn for emptiness, the dot names, control and forbidden bytes, a trailing dot
 * or a raw trailing space, and then reserved device stems compared in upper case through to_upper.
 */
#include "core/names/validate_name.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <vector>

#include "core/text/utf8.h"
#include "base/words.h"

namespace tessel {

namespace {

// Full Unicode upper-case mapping (root locale).
std::string to_upper(std::string_view s) {
  // ASCII-only input takes a fast path that maps only a–z and never calls ICU.
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  // Each UTF-8 byte yields at most one UTF-16 unit, so size()+1 holds the whole conversion plus
  // its terminator.
  std::vector<UChar> wide(s.size() + 1);
  int32_t wlen = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wlen, s.data(), static_cast<int32_t>(s.size()), &err);
  // On any ICU failure the input comes back unchanged, so the device check then compares the
  // original case.
  if (U_FAILURE(err)) return std::string(s);
  // A full upper-case mapping can lengthen text (ß becomes SS), so there is room for three units
  // per input unit.
  std::vector<UChar> upper(static_cast<size_t>(wlen) * 3 + 1);
  err = U_ZERO_ERROR;
  int32_t ulen = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(), wlen, "", &err);
  if (U_FAILURE(err)) return std::string(s);
  std::string out(static_cast<size_t>(ulen) * 3 + 1, '\0');
  int32_t olen = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &olen, upper.data(), ulen, &err);
  if (U_FAILURE(err)) return std::string(s);
  out.resize(static_cast<size_t>(olen));
  return out;
}

bool is_white(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

constexpr std::string_view kForbidden = "\\/:*?\"<>|";

}  // namespace

std::string trim_name(std::string_view raw) {
  std::string name = lossy_utf8(raw);
  const char* s = name.data();
  int32_t len = static_cast<int32_t>(name.size());
  int32_t start = 0;
  while (start < len) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(s, next, len, c);
    if (!is_white(c)) break;
    start = next;
  }
  int32_t end = len;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    // U8_PREV steps back one whole code point and never below start, so the two scans cannot
    // cross.
    U8_PREV(s, start, prev, c);
    if (!is_white(c)) break;
    end = prev;
  }
  return name.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::optional<std::string> validate_name(std::string_view name) {
  const std::string t = trim_name(name);
  if (t.empty()) return "The name can't be empty.";
  if (t == "." || t == "..") return "That name is reserved.";
  for (size_t i = 0; i < t.size();) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    // Bytes below 32 include tab and newline. Every byte of a multibyte UTF-8 sequence is at least
    // 0x80, so it never matches kForbidden.
    if (c < 32 || kForbidden.find(static_cast<char>(c)) != std::string_view::npos) {
      return "Names can't contain " + std::string(1, static_cast<char>(c));
    }
    ++i;
  }
  if (t.back() == '.' || (!name.empty() && name.back() == ' ')) return "Windows names can't end with a dot or space.";
  // The stem is everything before the first dot: "aux.tar.gz" gives "AUX", ".gitignore" gives an
  // empty stem, and a name with no dot keeps all of it.
  const std::string stem = to_upper(t.substr(0, t.find('.')));
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  bool reserved = false;
  for (auto d : kDevices) reserved = reserved || stem == d;
  // Only exactly four characters match, so "com1" is reserved and "com10" is not.
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
      stem[3] <= '9') {
    reserved = true;
  }
  if (reserved) return fill(words().reserved_name, "stem", stem);
  return std::nullopt;
}

}  // namespace tessel
