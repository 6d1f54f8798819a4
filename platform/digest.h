// The system's message digests (MD5, SHA-1, SHA-256, SHA-512) as a table
// of plain functions: OpenSSL's libcrypto on Linux, the system's CNG
// (BCrypt) on Windows. On Linux the table lives in the codec module, which
// links libcrypto, so the library is loaded only when a digest is asked for
// (core/codecs hands it out).
#pragma once

#include <cstddef>

namespace tessel::platform {

enum class DigestKind { Md5, Sha1, Sha256, Sha512 };

// The longest digest, in bytes (SHA-512).
inline constexpr size_t kMaxDigestSize = 64;

// One running digest, the implementation's own.
struct DigestState;

struct DigestFunctions {
  // Starts a digest; null when the system can't.
  DigestState* (*start)(DigestKind kind);
  void (*update)(DigestState* state, const unsigned char* bytes, size_t size);
  // Writes the digest of everything given to `out` (room for
  // kMaxDigestSize bytes) and answers its length; the state can't be
  // updated afterwards.
  size_t (*finish)(DigestState* state, unsigned char* out);
  void (*end)(DigestState* state);
};

// The table of this platform; defined where the digest library is linked.
const DigestFunctions& system_digests();

}  // namespace tessel::platform
