// The digests on the system's CNG (BCrypt). Each algorithm's provider is
// opened once and kept for the life of the process; a digest is one hash
// object of it.

#include <windows.h>
#include <bcrypt.h>

#include "platform/digest.h"

namespace tessel::platform {

// The hash object and its digest length in bytes; start caps the length at kMaxDigestSize, so an
// out buffer of that size always holds what finish writes.
struct DigestState {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ULONG length = 0;
};

namespace {

// Function-local statics: all four providers are opened together on the first call and never
// closed. A failed open stays null for the life of the process, so start refuses that kind.
BCRYPT_ALG_HANDLE provider(DigestKind kind) {
  auto open = [](const wchar_t* name) {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (BCryptOpenAlgorithmProvider(&h, name, nullptr, 0) < 0) h = nullptr;
    return h;
  };
  static BCRYPT_ALG_HANDLE md5 = open(BCRYPT_MD5_ALGORITHM);
  static BCRYPT_ALG_HANDLE sha1 = open(BCRYPT_SHA1_ALGORITHM);
  static BCRYPT_ALG_HANDLE sha256 = open(BCRYPT_SHA256_ALGORITHM);
  static BCRYPT_ALG_HANDLE sha512 = open(BCRYPT_SHA512_ALGORITHM);
  switch (kind) {
    case DigestKind::Md5: return md5;
    case DigestKind::Sha1: return sha1;
    case DigestKind::Sha256: return sha256;
    case DigestKind::Sha512: return sha512;
  }
  return nullptr;
}

DigestState* start(DigestKind kind) {
  BCRYPT_ALG_HANDLE alg = provider(kind);
  if (!alg) return nullptr;
  auto* state = new DigestState;
  ULONG got = 0;
  // The length is read before the hash is made. Any failed step, or a length above kMaxDigestSize,
  // deletes the half-made state and returns null.
  if (BCryptGetProperty(alg, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&state->length), sizeof state->length, &got,
                        0) < 0 ||
      state->length > kMaxDigestSize || BCryptCreateHash(alg, &state->hash, nullptr, 0, nullptr, 0, 0) < 0) {
    delete state;
    return nullptr;
  }
  return state;
}

void update(DigestState* state, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    // BCryptHashData takes a ULONG length, so input goes in pieces of at most 2^30 bytes; 3 GiB
    // takes three calls.
    const ULONG n = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    BCryptHashData(state->hash, const_cast<PUCHAR>(bytes), n, 0);
    bytes += n;
    size -= n;
  }
}

size_t finish(DigestState* state, unsigned char* out) {
  // Gives 0 on failure, otherwise the digest length, for example 32 for Sha256.
  if (BCryptFinishHash(state->hash, out, state->length, 0) < 0) return 0;
  return state->length;
}

void end(DigestState* state) {
  // The state is freed here; it must not be used after this.
  BCryptDestroyHash(state->hash);
  delete state;
}

}  // namespace

const DigestFunctions& system_digests() {
  static constexpr DigestFunctions kTable{&start, &update, &finish, &end};
  return kTable;
}

}  // namespace tessel::platform
