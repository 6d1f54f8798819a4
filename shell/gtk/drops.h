// Files dragged onto the window from other programs: reported to the page
// as "over" (with the position), "drop" (position and paths) and "leave".
// Drags that start inside the page are left to the web view.
#pragma once

#include <webkit2/webkit2.h>

namespace tessel::gtk {

void watch_file_drops(WebKitWebView* view);

}  // namespace tessel::gtk
