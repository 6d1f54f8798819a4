/*
 * Resolves a path to its canonical absolute form with realpath, freeing the buffer realpath
 * allocates; returns nullopt on failure.
 */
#include <stdlib.h>

#include "platform/paths.h"

namespace tessel::platform {

std::optional<std::string> real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out = real;
  free(real);
  return out;
}

}  // namespace tessel::platform
