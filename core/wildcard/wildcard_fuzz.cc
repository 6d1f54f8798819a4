// libFuzzer target for the filter language (built with -DTESSEL_FUZZ=ON and
// clang; see cmake/deps/analysis.cmake). Any bytes must be a valid filter
// and name, and on ASCII text the greedy glob must agree with the textbook
// dynamic-programming one. Named .cc so the core library's glob leaves it out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/wildcard/wildcard.h"

namespace {

bool reference_glob(const std::string& p, const std::string& n) {
  std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(n.size() + 1, false));
  m[0][0] = true;
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 0; j <= n.size(); ++j) {
      if (p[i - 1] == '*') {
        m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      } else if (j > 0) {
        m[i][j] = m[i - 1][j - 1] && (p[i - 1] == '?' || p[i - 1] == n[j - 1]);
      }
    }
  }
  return m[p.size()][n.size()];
}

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
    if (tessel::wildcard_match(pattern, name) != reference_glob(pattern, name)) abort();
  }
  return 0;
}
