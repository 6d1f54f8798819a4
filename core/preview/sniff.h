// Naming a file's format by the signature at its start.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace tessel {

// The format word for a file head (its first bytes, up to 4096): an
// extension-like word such as "png" or "zip", "text" for text, or "" when
// nothing matches and the head is not text. Signatures are tried in a fixed
// order; the first that holds wins.
std::string sniff_bytes(std::string_view head);

// Reads the file's first 4096 bytes and names their format. Fails only when
// the head cannot be read.
Result<std::string> sniff(const std::string& path);

}  // namespace tessel
