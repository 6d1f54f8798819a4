// org.freedesktop.FileManager1 on the session bus, so that "Show in folder"
// of other programs opens Tessel: held while the window runs, only when no
// other program holds the name (and given up to a file manager that asks
// for it). The handlers only hand requests to the window; they never start
// a program, so a reveal that reaches Tessel itself cannot go round again.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/show_requests.h"

namespace tessel::gtk {

class FileManagerService {
 public:
  // `show` gets the requests of one call and the caller's startup id.
  using ShowFn = std::function<void(const std::vector<ShowRequest>&, const std::string& startup_id)>;

  // Exports the object on `bus` and asks for the name.
  FileManagerService(GDBusConnection* bus, ShowFn show);
  ~FileManagerService();
  FileManagerService(const FileManagerService&) = delete;
  FileManagerService& operator=(const FileManagerService&) = delete;

  void call(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);

 private:
  GDBusConnection* bus_;
  ShowFn show_;
  guint object_id_ = 0;
  guint owner_id_ = 0;
};

}  // namespace tessel::gtk
