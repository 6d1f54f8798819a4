// The page's bridge in the window: script message handlers with replies
// for commands ("tessel") and window requests ("tesselShell"), and the
// backend's events pushed into the page.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>

namespace tessel {
class Backend;
}

namespace tessel::gtk {

class Bridge {
 public:
  Bridge(Backend& backend, GtkWindow* window);
  ~Bridge();

  // Registers the handlers on `manager`; call before the view is made.
  void attach(WebKitUserContentManager* manager);
  // Starts delivering events to `view`.
  void connect_view(WebKitWebView* view);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessel::gtk
