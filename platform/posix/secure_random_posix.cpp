/*
 * Fills a buffer from the kernel's getrandom.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/secure_random.h"

namespace tessel::platform {

// getrandom may return fewer bytes than asked, so it loops until `size` reaches zero. Any failure
// other than EINTR returns false, with the buffer possibly part-filled.
bool secure_random(void* out, size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tessel::platform
