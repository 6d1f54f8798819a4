// The text test and decoder on arbitrary bytes; saving what was read in its
// own encoding and reading it again must give the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/preview/encodings.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tessel::looks_like_text(bytes);
  auto decoded = tessel::decode_text(bytes);
  if (!tessel::is_valid_utf8(decoded.text)) __builtin_trap();
  if (decoded.encoding == tessel::kUtf16Le || decoded.encoding == tessel::kUtf8Bom) {
    auto again = tessel::decode_text(tessel::encode_text(decoded.text, decoded.encoding));
    if (again.text != decoded.text || again.encoding != decoded.encoding) __builtin_trap();
  }
  return 0;
}
