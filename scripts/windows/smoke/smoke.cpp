// Checks one known answer of each library the Windows build links: ICU's
// case mapping, libzip (a round trip through a file), ISA-L's CRC-32,
// zlib, the system's SHA-256 (CNG), RapidJSON and cpp-httplib. Prints one
// line per check and "N passed, N failed" last; exits 1 when any failed.
#include <windows.h>
#include <bcrypt.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <zip.h>
#include <zlib.h>
#include <isa-l/crc.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Shared by check and main; main's exit status depends on `failed` alone.
int passed = 0;
int failed = 0;

// The detail is printed only for a failed check, after its name.
void check(const char* name, bool ok, const std::string& detail = {}) {
  if (ok) {
    ++passed;
    std::printf("ok %s\n", name);
  } else {
    ++failed;
    std::printf("FAILED %s %s\n", name, detail.c_str());
  }
}

std::u16string upper(std::u16string_view text, const char* locale) {
  // Upper-casing can make text longer, as "ß" becoming "SS" does, so the buffer has room beyond
  // the input. If the result still does not fit, ICU reports an error status and the error text is
  // returned.
  std::u16string out(text.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                           static_cast<int32_t>(text.size()), locale, &status);
  // The error text never equals an expected answer, so the calling check fails.
  if (U_FAILURE(status)) return u"<" + std::u16string(u"error") + u">";
  out.resize(n);
  return out;
}

std::u16string fold(std::u16string_view text) {
  std::u16string out(text.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), text.data(),
                            static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return u"<error>";
  out.resize(n);
  return out;
}

void check_icu() {
  // One unit "ß" becomes two, "SS", which is the special casing this checks.
  check("icu upper with special casing", upper(u"stra\u00dfe", "") == u"STRASSE");
  // In the Turkish locale a lowercase "i" upper-cases to the dotted capital U+0130, not to "I".
  check("icu upper in Turkish", upper(u"i", "tr") == u"\u0130");
  std::u16string lower(8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // In the root locale U+0130 lowers to "i" followed by U+0307, so two input units give three. On
  // failure the string is emptied, so the check fails.
  int32_t n = u_strToLower(lower.data(), 8, u"I\u0130", 2, "", &status);
  lower.resize(U_SUCCESS(status) ? n : 0);
  check("icu lower with special casing", lower == u"i\u0069\u0307");
  // Default folding maps "Ä" to "ä" and "Σ" to "σ"; the space and the other letters stay as they
  // are.
  check("icu case fold", fold(u"\u00c4rger \u03a3") == u"\u00e4rger \u03c3");
  check("icu properties", u_isalpha(0x4E2D) && !u_isalpha(0x0031) &&
                              u_hasBinaryProperty(0x3000, UCHAR_WHITE_SPACE) &&
                              !u_hasBinaryProperty(0x200B, UCHAR_WHITE_SPACE));
}

void check_zip() {
  // The non-ASCII file name checks that libzip opens UTF-8 paths. An earlier leftover is removed
  // first.
  auto path = (std::filesystem::temp_directory_path() / L"tessel-smoke-\u00e9.zip");
  auto utf8 = path.u8string();
  std::string name(utf8.begin(), utf8.end());
  std::filesystem::remove(path);
  const char text[] = "hello from a zip";
  int error = 0;
  zip_t* out = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  bool ok = out != nullptr;
  if (ok) {
    // With the last argument 0 the buffer is not freed by libzip. `text` stays alive until
    // zip_close, which writes the entry.
    zip_source_t* src = zip_source_buffer(out, text, sizeof text - 1, 0);
    ok = src && zip_file_add(out, "a.txt", src, ZIP_FL_ENC_UTF_8) >= 0;
    // zip_close runs even when adding failed, so the archive is released. ok stays true only if
    // both steps succeeded.
    ok = zip_close(out) == 0 && ok;
  }
  std::string back;
  if (zip_t* in = ok ? zip_open(name.c_str(), ZIP_RDONLY, &error) : nullptr) {
    if (zip_file_t* f = zip_fopen(in, "a.txt", 0)) {
      char buf[64];
      // One read of 64 bytes is enough for the 16-byte text.
      zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n > 0) back.assign(buf, static_cast<size_t>(n));
      zip_fclose(f);
    }
    zip_close(in);
  }
  std::filesystem::remove(path);
  // `back` stays empty on any failure along the way, so the comparison fails and the detail shows
  // what was read.
  check("libzip round trip", back == text, "read back '" + back + "'");
}

void check_crc() {
  const unsigned char digits[] = "123456789";
  // Nine bytes leave out the terminating NUL; the expected value is the well-known CRC-32 check
  // value for "123456789".
  check("isa-l crc32", crc32_gzip_refl(0, digits, 9) == 0xCBF43926u);
  check("zlib crc32", crc32(0, digits, 9) == 0xCBF43926u);
  std::string big(100000, 'x');
  // compressBound gives the worst-case size. compress then lowers packed_size to the real size,
  // which uncompress reads.
  uLongf packed_size = compressBound(big.size());
  std::vector<Bytef> packed(packed_size);
  std::string unpacked(big.size(), '\0');
  uLongf unpacked_size = unpacked.size();
  bool ok = compress(packed.data(), &packed_size,
                     reinterpret_cast<const Bytef*>(big.data()), big.size()) == Z_OK &&
            uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpacked_size,
                       packed.data(), packed_size) == Z_OK;
  check("zlib round trip", ok && unpacked == big);
}

std::string sha256_hex(std::string_view data) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  // The error texts returned here never match the expected digest, so check_bcrypt fails and
  // prints them.
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return "no provider";
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0)) &&
            BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)data.data(), (ULONG)data.size(), 0)) &&
            BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  // The hash is destroyed only if it was created, but the provider is closed in either case.
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) return "hash failed";
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    // Each byte gives two lowercase hex digits, so 32 bytes make 64 characters.
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

void check_bcrypt() {
  std::string got = sha256_hex("abc");
  check("bcrypt sha256",
        got == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", got);
}

void check_json_and_http() {
  rapidjson::Document doc;
  // The JSON escapes must come out as UTF-8, two bytes for each "é".
  doc.Parse(R"({"name": "\u00e9t\u00e9", "size": 42})");
  check("rapidjson", !doc.HasParseError() && doc["size"].GetInt() == 42 &&
                         std::string(doc["name"].GetString()) == "\xc3\xa9t\xc3\xa9");
  httplib::Server server;
  // Binding chooses a free port on the loopback address and returns it, or a value not above 0 on
  // failure. The server is never started.
  int port = server.bind_to_any_port("127.0.0.1");
  check("httplib binds a loopback port", port > 0, std::to_string(port));
}

}  // namespace

// The checks run in a fixed order and each adds to the counters. The exit status is 1 when any
// check failed.
int main() {
  check_icu();
  check_zip();
  check_crc();
  check_bcrypt();
  check_json_and_http();
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
