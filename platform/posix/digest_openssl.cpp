// The digests on libcrypto's EVP interface. Linked into the codec module
// only (cmake/deps/codecs.cmake), never into the program itself.

#include <openssl/evp.h>

#include "platform/digest.h"

namespace tessel::platform {

namespace {

const EVP_MD* algorithm(DigestKind kind) {
  switch (kind) {
    case DigestKind::Md5: return EVP_md5();
    case DigestKind::Sha1: return EVP_sha1();
    case DigestKind::Sha256: return EVP_sha256();
    case DigestKind::Sha512: return EVP_sha512();
  }
  // A value outside the four kinds yields no algorithm.
  return nullptr;
}

// DigestState is only an opaque name for the EVP context; the cast relabels the pointer.
EVP_MD_CTX* context(DigestState* state) { return reinterpret_cast<EVP_MD_CTX*>(state); }

// Answers null when the context cannot be made or set up; a failed setup frees the context first.
DigestState* start(DigestKind kind) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx && EVP_DigestInit_ex(ctx, algorithm(kind), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  return reinterpret_cast<DigestState*>(ctx);
}

void update(DigestState* state, const unsigned char* bytes, size_t size) {
  EVP_DigestUpdate(context(state), bytes, size);
}

// `out` must hold the algorithm's whole digest (64 bytes for SHA-512); the answer is the count
// written. Only end frees the context.
size_t finish(DigestState* state, unsigned char* out) {
  unsigned int len = 0;
  EVP_DigestFinal_ex(context(state), out, &len);
  return len;
}

void end(DigestState* state) { EVP_MD_CTX_free(context(state)); }

}  // namespace

const DigestFunctions& system_digests() {
  // One constant table shared by every caller.
  static constexpr DigestFunctions kTable{&start, &update, &finish, &end};
  return kTable;
}

}  // namespace tessel::platform
