/*
 * Loads a shared library from bytes held in memory: they are written into an anonymous memfd,
 * which dlopen opens through its /proc path, and module_symbol then finds names in the result.
 */
#include "platform/embedded_module.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tessel::platform {

Result<void*> load_embedded_module(const char* name, const char* begin, const char* end) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot make room for the module ") + name);
  // write may take fewer bytes than asked, so the loop advances by what it took.
  for (const char* p = begin; p < end;) {
    ssize_t n = write(fd, p, static_cast<size_t>(end - p));
    if (n <= 0) {
      close(fd);
      return fail(std::string("cannot write the module ") + name);
    }
    p += n;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The descriptor is closed whether or not dlopen succeeded.
  close(fd);
  if (!module) {
    const char* why = dlerror();
    return fail(std::string(why ? why : "cannot load the module"));
  }
  return module;
}

void* module_symbol(void* module, const char* symbol) { return dlsym(module, symbol); }

}  // namespace tessel::platform
