// The RTF reader on arbitrary (UTF-8 repaired) input.
#include <cstddef>
#include <cstdint>

#include "core/preview/markup_text.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = tessel::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string out = tessel::rtf_to_text(text);
  if (!tessel::is_valid_utf8(out)) __builtin_trap();
  return 0;
}
