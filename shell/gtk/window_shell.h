// The desktop window: GTK3 and WebKitGTK 4.1, showing the embedded page on
// app://tessel/ and carrying its commands and events. GTK types stay in
// this folder.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/show_requests.h"

namespace tessel {

class Backend;

namespace gtk {

class MainWindow {
 public:
  // Builds the window of `app` on the page and shows it; null when the
  // window's media route cannot start. `automation` lets WebKitWebDriver
  // drive it (tests).
  static std::unique_ptr<MainWindow> open(GtkApplication* app, Backend& backend, bool automation);
  ~MainWindow();

  // Hands requests to the page: each opens its folder (in a new tab, or in
  // the first pane's tab when `new_tab` is false) with its items selected.
  // Requests made while the page loads wait for it.
  void show(const std::vector<ShowRequest>& requests, bool new_tab);
  // Raises the window; `startup_id` is the caller's startup notification id
  // when it has one.
  void present(const std::string& startup_id);

  struct Impl;

 private:
  explicit MainWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gtk
}  // namespace tessel
