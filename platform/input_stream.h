// Reading a request stream (standard input) as its bytes arrive.
#pragma once

#include <cstddef>
#include <cstdio>

namespace tessel::platform {

// Reads what has arrived on `in`, waiting only while nothing has (unlike
// fread, which would wait for a whole buffer while a caller waits for the
// answer to the request it wrote): the count read, 0 at the end, -1 on a
// failure. Interrupted reads are retried.
long read_available(std::FILE* in, char* buffer, size_t size);

}  // namespace tessel::platform
