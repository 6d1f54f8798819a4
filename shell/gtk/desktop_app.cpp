#include "shell/gtk/desktop_app.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/backend.h"
#include "app/version.h"
#include "shell/gtk/file_manager_service.h"
#include "shell/gtk/show_requests.h"
#include "shell/gtk/window_shell.h"

namespace tessel {

namespace {

struct DesktopApp {
  const WindowOptions& options;
  std::optional<Backend> backend;
  std::unique_ptr<gtk::MainWindow> window;
  std::unique_ptr<gtk::FileManagerService> service;

  // The first start: the backend, the window, the file manager service.
  int open(GtkApplication* app, const std::vector<gtk::ShowRequest>& requests);
};

int DesktopApp::open(GtkApplication* app, const std::vector<gtk::ShowRequest>& requests) {
  // The first folder replaces the first pane's tabs (launch_args); an item
  // given there is then selected, and every further folder opens a tab.
  std::vector<std::string> launch;
  for (const auto& r : requests) launch.push_back(r.folder);
  backend.emplace(launch);
  if (options.prepare) options.prepare(*backend);
  backend->start();
  window = gtk::MainWindow::open(app, *backend, options.automation);
  if (!window) {
    std::fputs("error while running Tessel\n", stderr);
    return 1;
  }
  if (!requests.empty() && !requests[0].select.empty()) window->show({requests[0]}, false);
  if (requests.size() > 1) window->show(std::vector<gtk::ShowRequest>(requests.begin() + 1, requests.end()), true);
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
    gtk::MainWindow* shown = window.get();
    service = std::make_unique<gtk::FileManagerService>(
        bus, [shown](const std::vector<gtk::ShowRequest>& asked, const std::string& startup_id) {
          shown->show(asked, true);
          shown->present(startup_id);
        });
  }
  return 0;
}

// Runs in the window's process for its own start and for every later
// start, whose arguments and folder come over the bus.
int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer data) {
  auto* desktop = static_cast<DesktopApp*>(data);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.push_back(gtk::path_of_argument(argv[i], cwd ? cwd : ""));
  g_strfreev(argv);
  auto requests = gtk::show_requests(paths, gtk::ShowMode::Open);
  if (gtk::cap_tabs(requests)) g_application_command_line_printerr(line, "%s\n", gtk::kShowLimitMessage);
  if (!desktop->window) return desktop->open(GTK_APPLICATION(app), requests);
  desktop->window->show(requests, true);
  desktop->window->present("");
  return 0;
}

// The application's name activated over the session bus (a desktop that
// starts it through its bus service): the window opens, or comes forward.
void on_activate(GApplication* app, gpointer data) {
  auto* desktop = static_cast<DesktopApp*>(data);
  if (!desktop->window) {
    (void)desktop->open(GTK_APPLICATION(app), {});
    return;
  }
  desktop->window->present("");
}

GtkApplication* make_application(GApplicationFlags extra) {
  return gtk_application_new(kAppIdentifier, static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | extra));
}

}  // namespace

int run_window(const WindowOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("error while running Tessel\n", stderr);
    return 1;
  }
  GtkApplication* app = make_application(G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    // A session bus that cannot be used: this start opens its own window.
    g_clear_error(&error);
    g_object_unref(app);
    app = make_application(G_APPLICATION_NON_UNIQUE);
  }
  DesktopApp desktop{options, std::nullopt, nullptr, nullptr};
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &desktop);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &desktop);
  // Only the launch arguments go to GApplication, so none of them is taken
  // for one of its options.
  std::vector<char*> argv{const_cast<char*>("tessel")};
  for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return g_application_run(G_APPLICATION(app), static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace tessel
