#include "shell/gtk/module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// The module's bytes, placed in the executable by desktop_module.S.
extern "C" const char tessel_desktop_module[];
extern "C" const char tessel_desktop_module_end[];

namespace tessel {

namespace {

int fail(const std::string& cause) {
  std::fprintf(stderr, "error while running Tessel\n%s\n", cause.c_str());
  return 1;
}

}  // namespace

int run_desktop_module(int argc, char** argv) {
  // The module goes from memory to an anonymous file and is loaded from
  // there, so the program stays one file.
  int fd = memfd_create("tessel-desktop", MFD_CLOEXEC);
  if (fd < 0) return fail("cannot make room for the desktop module");
  const char* p = tessel_desktop_module;
  while (p < tessel_desktop_module_end) {
    ssize_t n = write(fd, p, static_cast<size_t>(tessel_desktop_module_end - p));
    if (n <= 0) {
      close(fd);
      return fail("cannot write the desktop module");
    }
    p += n;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
  if (!module) return fail(dlerror());
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(dlsym(module, "tessel_desktop_main"));
  if (!entry) return fail("the desktop module has no entry");
  return entry(argc, argv);
}

}  // namespace tessel
