#include <io.h>

#include <cerrno>

#include "platform/input_stream.h"

namespace tessel::platform {

long read_available(std::FILE* in, char* buffer, size_t size) {
  // _read on a pipe returns what has arrived, as read(2) does.
  const unsigned ask = size > 0x7fffffff ? 0x7fffffff : static_cast<unsigned>(size);
  for (;;) {
    int n = _read(_fileno(in), buffer, ask);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

}  // namespace tessel::platform
