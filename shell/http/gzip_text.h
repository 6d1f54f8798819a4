// A text compressed for a response with "Content-Encoding: gzip".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::http {

// `text` in the gzip format at zlib's quickest level (a loopback answer is
// worth compressing only while that costs little); nullopt if zlib fails.
std::optional<std::string> gzip_text(std::string_view text);

}  // namespace tessel::http
