#include "platform/graphics.h"

namespace tessel::platform {

// Every Windows session draws through its display adapter (with the basic
// display driver at least), so web content is never drawn in emulation.
bool has_graphics_device() { return true; }

}  // namespace tessel::platform
