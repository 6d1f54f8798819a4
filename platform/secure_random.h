// Random bytes from the system's cryptographic generator, for secrets.
#pragma once

#include <cstddef>

namespace tessel::platform {

// Fills `out` with `size` random bytes: the kernel's generator on Linux
// (getrandom), the system's preferred one on Windows (BCryptGenRandom).
// Never a seeded pseudo-random generator; false only when the system
// refuses, and then the secret must not be used.
bool secure_random(void* out, size_t size);

}  // namespace tessel::platform
