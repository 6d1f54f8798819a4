// The codec libraries (the system's digests, ISA-L for CRC-32, libzip for
// office documents) live in a small shared module that the executable
// carries inside itself and loads on first use, so that a listing, a
// search or `tessel call stat` never pays for loading them. The module
// hands back a table of the library functions Tessel calls; the callers
// use them by the same names through codecs().
#pragma once

#include <isa-l/crc.h>
#include <zip.h>

#include "base/result.h"
#include "platform/digest.h"

namespace tessel {

struct CodecTable {
  // MD5, SHA-1, SHA-256, SHA-512 (platform/digest.h)
  platform::DigestFunctions digests;
  // ISA-L
  decltype(&::crc32_gzip_refl) crc32_gzip_refl;
  // libzip
  decltype(&::zip_fdopen) zip_fdopen;
  decltype(&::zip_discard) zip_discard;
  decltype(&::zip_get_num_entries) zip_get_num_entries;
  decltype(&::zip_get_name) zip_get_name;
  decltype(&::zip_stat_init) zip_stat_init;
  decltype(&::zip_stat_index) zip_stat_index;
  decltype(&::zip_fopen_index) zip_fopen_index;
  decltype(&::zip_fread) zip_fread;
  decltype(&::zip_fclose) zip_fclose;
};

// The table, loading the module the first time (thread safe); an error
// message when the module or one of its libraries can't be loaded.
Result<const CodecTable*> codecs();

}  // namespace tessel
