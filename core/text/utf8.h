// Text helpers for names that come from the file system as bytes.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// True when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 when
// the byte there does not start one.
size_t utf8_sequence_length(std::string_view s, size_t i);

// Names carry bytes that are not UTF-8 as lone surrogates U+DC80 + byte
// (written "\udcXX" in JSON). A JSON reader turns such an escape into the
// three bytes ED B2/B3 xx, which well-formed UTF-8 never holds; this puts
// the original byte back for each of them and leaves everything else.
std::string bytes_from_escapes(std::string_view s);

// `s` as UTF-8 text: each ill-formed sequence becomes U+FFFD. Returns `s`
// unchanged (one copy) when it is already valid.
std::string lossy_utf8(std::string_view s);

// Full Unicode lower-case mapping of UTF-8 text (the root locale).
// Ill-formed input is first made lossy.
std::string to_lower(std::string_view s);

}  // namespace tessel
