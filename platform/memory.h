// Hints to the system about memory the backend is about to fill.
#pragma once

#include <cstddef>

namespace tessel::platform {

// Asks for the whole pages inside [data, data + size) to be backed by large
// pages when they are first written, where the system offers that. Only a
// hint: nothing changes for the caller when it is ignored or fails.
void prefer_large_pages(void* data, size_t size);

}  // namespace tessel::platform
