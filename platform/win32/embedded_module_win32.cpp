// On Windows the libraries of the modules are linked into the program
// itself (statically, as every library of the Windows build), so there is
// no module to load: the loader is never asked for one.

#include "platform/embedded_module.h"

namespace tessel::platform {

Result<void*> load_embedded_module(const char* name, const char*, const char*) {
  return fail(std::string("the module ") + name + " is part of the program on Windows");
}

void* module_symbol(void*, const char*) { return nullptr; }

}  // namespace tessel::platform
