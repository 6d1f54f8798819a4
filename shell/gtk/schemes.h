// The window's two URI schemes: app: serves the embedded page with its
// content security policy; asset: serves local files by path.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tessel::gtk {

// Registers app: and asset: on `context`. `csp` is the page's policy; it
// must outlive the context.
void register_schemes(WebKitWebContext* context, const std::string* csp);

}  // namespace tessel::gtk
