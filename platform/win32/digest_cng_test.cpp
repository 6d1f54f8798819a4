/*
 * Hashes "abc" with each system digest and checks the lowercase hex against the expected answer
 * for that kind. The text goes in as two updates, so the test also checks that a digest keeps its
 * state between updates. A kind whose provider could not be opened gives "no digest", so that
 * failure shows in the expected-versus-actual message instead of as a crash.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/digest.h"

namespace tessel::platform {
namespace {

// `split` must not exceed text.size(): the first update takes text[0, split) and the second takes
// the rest.
std::string hex_digest(DigestKind kind, const std::string& text, size_t split) {
  const DigestFunctions& f = system_digests();
  DigestState* s = f.start(kind);
  if (!s) return "no digest";
  // In two pieces: the state carries over from one update to the next.
  f.update(s, reinterpret_cast<const unsigned char*>(text.data()), split);
  f.update(s, reinterpret_cast<const unsigned char*>(text.data()) + split, text.size() - split);
  unsigned char out[kMaxDigestSize];
  size_t n = f.finish(s, out);
  f.end(s);
  std::string hex;
  // Each byte becomes two hex digits, high nibble first, so 0x9a gives "9a". Zero bytes from a
  // failed finish give "".
  for (size_t i = 0; i < n; ++i) {
    static const char d[] = "0123456789abcdef";
    hex += d[out[i] >> 4];
    hex += d[out[i] & 15];
  }
  return hex;
}

TEST(Win32Digests, TheSystemsDigestsGiveTheKnownAnswers) {
  struct Case {
    DigestKind kind;
    const char* want;
  } cases[] = {
      {DigestKind::Md5, "900150983cd24fb0d6963f7d28e17f72"},
      {DigestKind::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {DigestKind::Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {DigestKind::Sha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce"
       "80e2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // With a split of 1, "a" and "bc" are hashed separately.
    EXPECT_EQ(hex_digest(c.kind, "abc", 1), c.want);
  }
}

}  // namespace
}  // namespace tessel::platform
