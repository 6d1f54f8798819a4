#include "platform/memory.h"

namespace tessel::platform {

// Large pages on Windows need a privilege that ordinary users lack, and
// only for memory allocated as such: the hint has nothing to ask for.
void prefer_large_pages(void*, size_t) {}

}  // namespace tessel::platform
