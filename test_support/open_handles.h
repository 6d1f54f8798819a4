// The number of files this process holds open (the entries of
// /proc/self/fd; the listing itself holds one while it counts).
#pragma once

#include <dirent.h>

#include <cstddef>

namespace tessel::testing {

inline size_t open_handles() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

}  // namespace tessel::testing
