// What the machine offers for drawing windows.
#pragma once

namespace tessel::platform {

// Whether a graphics device can draw for this process (a render node the
// GL drivers use). Without one, GL is emulated on the processor, which
// draws a composited web view far slower than plain software drawing.
bool has_graphics_device();

}  // namespace tessel::platform
