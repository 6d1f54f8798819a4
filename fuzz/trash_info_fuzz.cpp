// The .trashinfo reader, which reads files that other programs write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/percent.h"
#include "platform/posix/trash_info_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tessel::platform::parse_trashinfo(text);
  // Escaping is undone exactly, whatever the bytes.
  std::string escaped = tessel::percent_encode_path(text);
  if (tessel::percent_decode(escaped) != text) std::abort();
  return 0;
}
