// Shared modules that the executable carries inside itself (the desktop
// module, the codec module) are loaded from memory: written to an anonymous
// file and opened from there, so the program stays one file and a module's
// libraries are loaded only when it is.
#pragma once

#include <string>

#include "base/result.h"

namespace tessel::platform {

// Loads the module whose bytes are [begin, end); `name` labels the
// anonymous file. The error is the loader's own message.
Result<void*> load_embedded_module(const char* name, const char* begin, const char* end);

// The address of a symbol the module exports, or null.
void* module_symbol(void* module, const char* symbol);

}  // namespace tessel::platform
