// The .trashinfo reader, which reads files that other programs write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/trash_info_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tessel::platform::parse_trashinfo(text);
  // Escaping is undone exactly, whatever the bytes.
  std::string escaped = tessel::platform::url_escape_path(text);
  if (tessel::platform::url_unescape(escaped) != text) std::abort();
  return 0;
}
