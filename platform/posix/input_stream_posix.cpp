/*
 * Reads up to size bytes directly from the stream's descriptor, retrying on EINTR; returns -1 on
 * other errors.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/input_stream.h"

namespace tessel::platform {

long read_available(std::FILE* in, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fileno(in), buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

}  // namespace tessel::platform
