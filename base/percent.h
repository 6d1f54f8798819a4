// Percent-encoding of paths, as URIs and the Trash's info files write them.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Escapes every byte but ASCII letters, digits, "/", "-", "_", "." and "~"
// as %XX (upper-case hex), so any byte string survives the trip.
std::string percent_encode_path(std::string_view path);

// Undoes %XX escapes (either case of hex); other text, a "%" without two
// hex digits included, is taken as it is.
std::string percent_decode(std::string_view text);

}  // namespace tessel
