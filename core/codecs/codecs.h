// The codec libraries (OpenSSL's libcrypto for the digests, ISA-L for
// CRC-32, libzip for office documents) live in a small shared module that
// the executable carries inside itself and loads on first use, so that a
// listing, a search or `tessel call stat` never pays for loading them.
// The module hands back a table of the library functions Tessel calls;
// the callers use them by the same names through codecs().
#pragma once

#include <isa-l/crc.h>
#include <openssl/evp.h>
#include <zip.h>

#include "base/result.h"

namespace tessel {

struct CodecTable {
  // libcrypto
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
  decltype(&::EVP_md5) EVP_md5;
  decltype(&::EVP_sha1) EVP_sha1;
  decltype(&::EVP_sha256) EVP_sha256;
  decltype(&::EVP_sha512) EVP_sha512;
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
