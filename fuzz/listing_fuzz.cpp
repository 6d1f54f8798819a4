// The archive listing parser on arbitrary tool output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/archive/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto rows = tessel::parse_listing(text);
  for (const auto& r : rows) {
    if (!r.path.empty() && r.path.back() == '/') __builtin_trap();  // no trailing "/"
  }
  return 0;
}
