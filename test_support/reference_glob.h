// The textbook dynamic-programming glob ("*" and "?" only, single-byte
// text): the oracle the greedy matcher is checked against by the tests and
// the fuzz target.
#pragma once

#include <string>
#include <vector>

namespace tessel {

inline bool reference_glob(const std::string& p, const std::string& n) {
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

}  // namespace tessel
