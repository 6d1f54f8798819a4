/*
 * Names a file's format from its first bytes. sniff_bytes tries fixed signatures one after
 * another, returns the first match and falls back to a text check. sniff reads up to 4096 bytes of
 * the file and hands them to sniff_bytes.
 */
#include "core/preview/sniff.h"

#include "core/preview/encodings.h"
#include "core/preview/text_access.h"

namespace tessel {

namespace {

bool at(std::string_view head, size_t offset, std::string_view sig) {
  // The bounds are checked first, so a head too short for the signature simply does not match.
  return head.size() >= offset + sig.size() && head.substr(offset, sig.size()) == sig;
}

// A four-byte test: it needs at least four bytes even when its signature is
// shorter ("BM", the two-byte MP3 frame syncs are not of this kind).
bool at4(std::string_view head, std::string_view sig) { return head.size() >= 4 && at(head, 0, sig); }

using namespace std::string_view_literals;

}  // namespace

std::string sniff_bytes(std::string_view h) {
  const size_t n = h.size();
  // A head under two bytes skips every signature and goes straight to the text check.
  if (n >= 2) {
    if (at4(h, "\x89PNG"sv)) return "png";
    if (at(h, 0, "\xFF\xD8\xFF"sv)) return "jpg";
    if (at4(h, "GIF8")) return "gif";
    if (at4(h, "%PDF")) return "pdf";
    // A BM head of 14 bytes or fewer is not taken as bmp and falls through to the later checks.
    if (at(h, 0, "BM") && n > 14) return "bmp";
    if (at4(h, "RIFF") && n > 11) {
      if (at(h, 8, "WEBP")) return "webp";
      if (at(h, 8, "WAVE")) return "wav";
      if (at(h, 8, "AVI ")) return "avi";
    }
    if (n >= 8 && at(h, 4, "ftyp")) {
      // A head with the ftyp mark but fewer than 12 bytes has no brand to read, so the answer is
      // mp4.
      if (n <= 11) return "mp4";
      std::string_view brand = h.substr(8, 4);
      if (brand == "avif") return "avif";
      if (brand == "heic" || brand == "mif1") return "heic";
      if (brand == "M4A ") return "m4a";
      if (brand == "qt  ") return "mov";
      return "mp4";
    }
    if (at4(h, "\x1A\x45\xDF\xA3"sv)) return "mkv";
    if (at4(h, "OggS")) return "ogg";
    if (at(h, 0, "ID3")) return "mp3";
    if (at(h, 0, "\xFF\xFB"sv) || at(h, 0, "\xFF\xF3"sv)) return "mp3";
    if (at4(h, "fLaC")) return "flac";
    if (at4(h, "PK\x03\x04"sv) || at4(h, "PK\x05\x06"sv)) return "zip";
    if (at(h, 0, "7z\xBC\xAF\x27\x1C"sv)) return "7z";
    if (at4(h, "Rar!")) return "rar";
    if (at(h, 0, "\x1F\x8B"sv)) return "gz";
    if (at(h, 0, "BZh")) return "bz2";
    if (at(h, 0, "\xFD" "7zXZ"sv)) return "xz";
    if (at4(h, "MSCF")) return "cab";
    if (at(h, 0, "MZ")) return "exe";
    if (at(h, 0, "SQLite format 3")) return "sqlite";
    if (at4(h, "\xD0\xCF\x11\xE0"sv)) return "doc";
    if (at(h, 0, "{\\rtf")) return "rtf";
    if (at4(h, "II*\x00"sv) || at4(h, "MM\x00*"sv)) return "tif";
    if (at4(h, "8BPS")) return "psd";
    if (at4(h, "\x00\x00\x01\x00"sv)) return "ico";
    if (at4(h, "wOFF")) return "woff";
    if (at4(h, "wOF2")) return "woff2";
    if (at4(h, "\x00\x01\x00\x00"sv) || at4(h, "OTTO")) return "ttf";
    // Either opening counts. svg is chosen when <svg appears anywhere in the head, so an XML
    // declaration followed by an svg root still reports svg.
    if (at(h, 0, "<?xml") || at(h, 0, "<svg")) return h.find("<svg") != std::string_view::npos ? "svg" : "xml";
  }
  return looks_like_text(h) ? "text" : "";
}

Result<std::string> sniff(const std::string& path) {
  auto head = read_head(path, 4096);
  if (!head) return fail(head.error());
  return sniff_bytes(head->bytes);
}

}  // namespace tessel
