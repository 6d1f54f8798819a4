/*
 * Fills `out` with `size` bytes from the system's preferred generator, asking at most 0x40000000
 * bytes per call so each count fits a ULONG.
 */
#include <windows.h>
#include <bcrypt.h>

#include "platform/secure_random.h"

namespace tessel::platform {

bool secure_random(void* out, size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ULONG n = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, p, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

}  // namespace tessel::platform
