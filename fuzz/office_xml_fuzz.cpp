// The office markup stripper, the reference decoder and the member sort.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/preview/markup_text.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is repaired to valid UTF-8 first, so the checks below test that each function's
  // output stays valid.
  std::string xml = tessel::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = tessel::xml_to_text(xml);
  if (!tessel::is_valid_utf8(text)) __builtin_trap();
  std::string decoded = tessel::decode_references(xml);
  if (!tessel::is_valid_utf8(decoded)) __builtin_trap();
  std::vector<std::string> names;
  size_t start = 0;
  // Splits the text into at most 64 lines used as member names; a final newline adds no empty
  // name.
  while (start < xml.size() && names.size() < 64) {
    size_t end = xml.find('\n', start);
    if (end == std::string::npos) end = xml.size();
    names.push_back(xml.substr(start, end - start));
    start = end + 1;
  }
  auto order = tessel::member_order(names);
  // member_order must answer one entry per name.
  if (order.size() != names.size()) __builtin_trap();
  return 0;
}
