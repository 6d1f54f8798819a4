// The text test and the decoders and encoders behind read_text and
// write_text: UTF-8, UTF-16 with a byte-order mark, and Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// The encoding labels, exactly as the page shows them and sends them back.
inline constexpr std::string_view kUtf8 = "UTF-8";
inline constexpr std::string_view kUtf8Bom = "UTF-8 (BOM)";
inline constexpr std::string_view kUtf16Le = "UTF-16 LE";
inline constexpr std::string_view kUtf16Be = "UTF-16 BE";
inline constexpr std::string_view kWindows1252 = "Windows-1252";
inline constexpr std::string_view kBinary = "binary";

// True when `bytes` look like text: empty, or starting with a byte-order
// mark, or (within the first 8192 bytes) free of zero bytes and with fewer
// than 2 % control bytes (0–8 and 14–31 except 27).
bool looks_like_text(std::string_view bytes);

struct DecodedText {
  std::string text;
  std::string_view encoding;  // one of the labels above, never kBinary
};

// Decodes bytes that passed the text test: a UTF-8 or UTF-16 mark decides;
// else valid UTF-8 stays as it is; bytes that are invalid UTF-8 somewhere
// are read as Windows-1252; bytes cut in the middle of a character at their
// end are UTF-8 with U+FFFD for the cut character.
DecodedText decode_text(std::string_view bytes);

// UTF-8 for one Unicode code point (which must be valid).
void append_code_point(std::string& out, uint32_t cp);

// The code point of one byte in Windows-1252 (the WHATWG table; the five
// undefined bytes map to themselves).
uint32_t windows_1252_code_point(unsigned char byte);

// Every byte as its Windows-1252 character, in UTF-8.
std::string decode_windows_1252(std::string_view bytes);

// UTF-16 code units (after a mark) as UTF-8; unpaired surrogates become
// U+FFFD; an odd last byte is dropped.
std::string decode_utf16(std::string_view bytes, bool big_endian);

// The bytes write_text stores for `text` under an encoding label: "UTF-16 LE"
// gives FF FE and little-endian UTF-16; "UTF-8 (BOM)" gives EF BB BF and the
// text; every other label gives the text as it is.
std::string encode_text(std::string_view text, std::string_view encoding);

}  // namespace tessel
