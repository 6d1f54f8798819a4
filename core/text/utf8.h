// Text helpers for names that come from the file system as bytes.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// True when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// `s` as UTF-8 text: each ill-formed sequence becomes U+FFFD. Returns `s`
// unchanged (one copy) when it is already valid.
std::string lossy_utf8(std::string_view s);

// Full Unicode lower-case mapping of UTF-8 text (the root locale).
// Ill-formed input is first made lossy.
std::string to_lower(std::string_view s);

}  // namespace tessel
