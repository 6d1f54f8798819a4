/*
 * Finds a byte text in a buffer or a file, folding only ASCII letters. ContentNeedle stores the
 * text lowered along with an OR mask per byte, so a byte matches when (byte | mask) equals the
 * stored byte. It also picks its rarest later byte as a second probe. find_in compares the first
 * and the second byte at 32 or 16 start positions at once, confirms each candidate with
 * matches_at, and then finishes the tail byte by byte. file_contains runs pieces of a file through
 * find_in with an overlap, and matching_line cuts out the line shown for a hit.
 */
#include "core/search/content_match.h"

#include <algorithm>
#include <cstring>

#include "core/text/utf8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSEL_X86 1
#endif

namespace tessel {

namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How often a byte turns up in ordinary files, roughly (lower is rarer);
// the scan compares the text's rarest byte after its first, so fewer
// candidates need the full check.
int commonness(unsigned char c) {
  // The score follows the place in the string: ' ' scores 100, 'e' 99, and so on. NUL also scores
  // 100, and every unlisted byte scores 0, the rarest.
  static constexpr std::string_view kCommon = " etaoinsrhldcumfpgwybvk\n\t.,0-_1/:2=\"";
  size_t at = kCommon.find(static_cast<char>(c));
  if (at != std::string_view::npos) return 100 - static_cast<int>(at);
  if (c == 0) return 100;
  return 0;
}

}  // namespace

ContentNeedle::ContentNeedle(std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool letter = is_ascii_letter(c);
    // For example, 'A' (0x41) is stored as 0x61 with mask 0x20, and both 0x41 and 0x61 OR 0x20
    // give 0x61. '@' (0x40) gives 0x60 and fails.
    text_.push_back(letter ? static_cast<unsigned char>(c | 0x20) : c);
    fold_.push_back(letter ? 0x20 : 0);
  }
  // The start value is above any score, so a text of two or more bytes always sets second_. A
  // one-byte text keeps 0, and both probes test byte 0. Strict < keeps the earliest of equally
  // rare bytes.
  int best = 1000;
  for (size_t i = 1; i < text_.size(); ++i) {
    int score = commonness(text_[i]);
    if (score < best) {
      best = score;
      second_ = i;
    }
  }
}

bool ContentNeedle::matches_at(const unsigned char* p) const {
  const size_t m = text_.size();
  for (size_t i = 0; i < m; ++i) {
    if ((p[i] | fold_[i]) != text_[i]) return false;
  }
  return true;
}

#if TESSEL_X86
namespace {

__attribute__((target("avx2"))) size_t scan_avx2(const unsigned char* data, size_t last, const unsigned char* text,
                                                 const unsigned char* fold, size_t second,
                                                 bool (*check)(const void*, const unsigned char*), const void* self,
                                                 size_t* at) {
  const __m256i t0 = _mm256_set1_epi8(static_cast<char>(text[0]));
  const __m256i f0 = _mm256_set1_epi8(static_cast<char>(fold[0]));
  const __m256i t1 = _mm256_set1_epi8(static_cast<char>(text[second]));
  const __m256i f1 = _mm256_set1_epi8(static_cast<char>(fold[second]));
  size_t i = 0;
  // The loop runs while all 32 start positions of the block are at or before last. The second load
  // then reads at most data[last + second], which is within n because second < m. Positions left
  // over go to the scalar loop through the returned i.
  for (; i + 32 <= last + 1; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + second));
    __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, f0), t0),
                                  _mm256_cmpeq_epi8(_mm256_or_si256(b, f1), t1));
    // Each set bit marks a start position whose first and second bytes both match. ctz takes them
    // from the lowest, so the earliest true match wins, and bits &= bits - 1 drops each bit once
    // it is checked.
    auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(eq));
    while (bits != 0) {
      if (check(self, data + i + __builtin_ctz(bits))) {
        *at = i + __builtin_ctz(bits);
        // SIZE_MAX tells find_in that *at holds a match, as opposed to the index to resume from.
        return SIZE_MAX;
      }
      bits &= bits - 1;
    }
  }
  return i;
}

size_t scan_sse2(const unsigned char* data, size_t last, const unsigned char* text, const unsigned char* fold,
                 size_t second, bool (*check)(const void*, const unsigned char*), const void* self, size_t* at) {
  const __m128i t0 = _mm_set1_epi8(static_cast<char>(text[0]));
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(fold[0]));
  const __m128i t1 = _mm_set1_epi8(static_cast<char>(text[second]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(fold[second]));
  size_t i = 0;
  for (; i + 16 <= last + 1; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + second));
    __m128i eq =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, f0), t0), _mm_cmpeq_epi8(_mm_or_si128(b, f1), t1));
    auto bits = static_cast<uint32_t>(_mm_movemask_epi8(eq));
    while (bits != 0) {
      if (check(self, data + i + __builtin_ctz(bits))) {
        *at = i + __builtin_ctz(bits);
        return SIZE_MAX;
      }
      bits &= bits - 1;
    }
  }
  return i;
}

// Checked once when the program loads. Without AVX2, the SSE2 path runs, which every x86-64
// processor supports.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

size_t ContentNeedle::find_in(const unsigned char* data, size_t n) const {
  const size_t m = text_.size();
  // An empty text matches at position 0.
  if (m == 0) return 0;
  if (n < m) return kNotFound;
  const size_t last = n - m;  // the last position a match may start at
  size_t i = 0;
#if TESSEL_X86
  // A lambda without captures converts to the plain function pointer the scans take, and `this`
  // travels as self.
  auto check = [](const void* self, const unsigned char* p) {
    return static_cast<const ContentNeedle*>(self)->matches_at(p);
  };
  size_t at = kNotFound;
  i = kHasAvx2 ? scan_avx2(data, last, text_.data(), fold_.data(), second_, check, this, &at)
               : scan_sse2(data, last, text_.data(), fold_.data(), second_, check, this, &at);
  if (i == SIZE_MAX) return at;
#endif
  // Covers every start position the vector scan left: the tail on x86, and all positions
  // elsewhere.
  for (; i <= last; ++i) {
    if (matches_at(data + i)) return i;
  }
  return kNotFound;
}

std::string matching_line(const unsigned char* data, size_t n, size_t at, size_t size) {
  auto is_break = [](unsigned char c) { return c == '\n' || c == '\r'; };
  // Walks back to the line's start, by at most kLineBefore bytes. A match at 100 on a line
  // starting at 0 stops at begin 60.
  size_t begin = at;
  while (begin > 0 && !is_break(data[begin - 1]) && at - begin < kLineBefore) --begin;
  // True only when the limit stopped the walk, not a line break or the buffer's start.
  bool cut_start = begin > 0 && !is_break(data[begin - 1]);
  // Not in the middle of a character.
  while (cut_start && begin < at && (data[begin] & 0xC0) == 0x80) ++begin;
  // Extends to the line's end, capping everything from begin at kLineLength bytes. A match longer
  // than that keeps its full length, because end starts at at + size.
  size_t end = std::min(n, at + size);
  while (end < n && !is_break(data[end]) && end - begin < kLineLength) ++end;
  // Stepping back off continuation bytes drops a character cut at the end in full, without going
  // below the match's end.
  bool cut_end = end < n && !is_break(data[end]);
  while (cut_end && end > at + size && (data[end] & 0xC0) == 0x80) --end;
  std::string text(reinterpret_cast<const char*>(data + begin), end - begin);
  for (auto& c : text) {
    // Tabs and NULs become spaces first, so the trim below removes them too.
    if (c == '\t' || c == '\0') c = ' ';
  }
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  // The ellipses are added after trimming. lossy_utf8 then turns invalid bytes, such as a lone FF,
  // into U+FFFD.
  return lossy_utf8((cut_start ? "\u2026" : "") + text + (cut_end ? "\u2026" : ""));
}

bool file_contains(platform::ReadFile& file, const ContentNeedle& needle, std::vector<unsigned char>& buffer,
                   const std::function<bool()>& stopped, std::string* line) {
  // The last size() - 1 bytes of each window move to the front for the next read, enough for a
  // match spanning two reads. This expects a non-empty needle, as the search checks before
  // calling.
  const size_t overlap = needle.size() - 1;
  buffer.resize(overlap + kContentPiece);
  size_t kept = 0;
  uint64_t total = 0;
  for (;;) {
    if (stopped && stopped()) return false;
    auto got = file.read(buffer.data() + kept, kContentPiece);
    // A failed read and the end of the file both count as no match.
    if (!got || *got == 0) return false;
    size_t window = kept + *got;
    if (size_t at = needle.find_in(buffer.data(), window); at != ContentNeedle::kNotFound) {
      if (line != nullptr) *line = matching_line(buffer.data(), window, at, needle.size());
      return true;
    }
    total += *got;
    // The check comes after the search, so the piece that passes the limit is still searched. 256
    // pieces of 256 KiB reach exactly 64 MiB, and a 257th is still read.
    if (total > kContentLimit) return false;
    // A short read at the length the file had when opened is its end: no
    // need to ask again for the zero-byte read that says so.
    if (*got < kContentPiece && total >= file.size_at_open()) return false;
    // The window is smaller than the overlap only after a short first read; in that case the whole
    // window is carried.
    size_t carry = std::min(overlap, window);
    std::memmove(buffer.data(), buffer.data() + window - carry, carry);
    kept = carry;
  }
}

}  // namespace tessel
