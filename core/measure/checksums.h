// checksums: five digests of one file from a single read of it.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace tessel {

// Field order is the order of the JSON record. Digests are lower-case hex;
// crc32 is the ZIP/PNG CRC-32 as exactly 8 digits.
struct Checksums {
  std::string md5;
  std::string sha1;
  std::string sha256;
  std::string sha512;
  std::string crc32;
  uint64_t size = 0;  // bytes read and hashed
};

inline constexpr size_t kChecksumBuffer = 1024 * 1024;

// Reads `path` once, in pieces of 1 MiB, feeding every digest. On two or
// more cores the digests are split over two threads that hash the same
// buffers while the next piece is read. Fails with io_error_message when the
// file can't be opened (folders, FIFOs and devices are refused unopened), or
// with the read error's own text.
Result<Checksums> checksums(const std::string& path);

}  // namespace tessel
