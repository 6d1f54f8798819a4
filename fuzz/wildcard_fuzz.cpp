// The filter language on arbitrary bytes: any bytes must be a valid filter
// and name, and on ASCII text the greedy glob must agree with the textbook
// dynamic-programming one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support/reference_glob.h"
#include "core/wildcard/wildcard.h"

namespace {

bool ascii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string name = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  tessel::matches_filter(pattern, name);
  tessel::matches_pattern(pattern, name);
  if (ascii(pattern) && ascii(name) && pattern.size() < 64 && name.size() < 256) {
    if (tessel::wildcard_match(pattern, name) != tessel::reference_glob(pattern, name)) abort();
  }
  return 0;
}
