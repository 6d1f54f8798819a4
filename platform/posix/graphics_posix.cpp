// A graphics device is a DRM render node (/dev/dri/renderD*) this process
// may open: Mesa and the other GL drivers draw through it; without one,
// Mesa falls back to drawing on the processor (llvmpipe).

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/graphics.h"

namespace tessel::platform {

bool has_graphics_device() {
  DIR* dir = opendir("/dev/dri");
  if (dir == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = std::string("/dev/dri/") + entry->d_name;
    found = access(path.c_str(), R_OK | W_OK) == 0;
  }
  closedir(dir);
  return found;
}

}  // namespace tessel::platform
