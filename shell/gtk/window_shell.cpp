#include "shell/gtk/window_shell.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "app/backend.h"
#include "app/version.h"
#include "platform/graphics.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/drops.h"
#include "shell/gtk/schemes.h"
#include "shell/http/media_server.h"
#include "shell/page/page_assets.h"

namespace tessel::gtk {

struct MainWindow::Impl {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  http::MediaServer media;
  std::string csp;
  std::unique_ptr<Bridge> bridge;
  // Show requests wait here until the page has loaded.
  bool page_loaded = false;
  std::vector<std::string> pending;

  void deliver(const std::string& request_json);
  void flush();
};

namespace {

using Shell = MainWindow::Impl;

constexpr int kWidth = 1320, kHeight = 820, kMinWidth = 760, kMinHeight = 480;
constexpr GdkRGBA kInk = {5 / 255.0, 7 / 255.0, 13 / 255.0, 1.0};

// $XDG_DATA_HOME (else ~/.local/share) / the application identifier.
std::string data_dir(const char* base) { return std::string(base) + "/" + kAppIdentifier; }

// The window follows the page's title.
void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(static_cast<Shell*>(data)->window, title && *title ? title : kProductName);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// The engine's own context menu (Back, Forward, Reload, …) never shows:
// "Reload" would restart the page and drop its selection and history. The
// page draws its own menus.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

// The window icon, drawn from the page's own icon when an SVG loader is
// installed.
void set_icon(GtkWindow* window) {
  const page::Asset* icon = page::find_asset("/favicon.svg");
  if (!icon) return;
  std::string svg = page::inflate(*icon);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (!loader) return;
  gdk_pixbuf_loader_set_size(loader, 128, 128);
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// The window shows only our page: the command bridge must never be handed
// to a page from elsewhere, so navigation to anything but our page, local
// files (asset:, which never run script) and blank frames is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && (g_str_has_prefix(uri, "app://tessel/") || g_str_has_prefix(uri, "asset://") ||
              g_str_has_prefix(uri, "about:"))) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A crashed page is loaded again rather than leaving an empty window.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Shell*>(data)->page_loaded = false;
  webkit_web_view_load_uri(view, "app://tessel/index.html");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_STARTED) shell->page_loaded = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  shell->page_loaded = true;
  shell->flush();
}

// Closing the window asks the page first: with jobs running or waiting it
// asks the user, and it closes the window itself (window.close()) when
// the user agrees or nothing runs. A page not loaded holds nothing back.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->page_loaded) return FALSE;
  static const char kAsk[] = "window.__tesselCloseRequest ? window.__tesselCloseRequest() : window.close()";
  webkit_web_view_evaluate_javascript(shell->view, kAsk, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

// Values the page reads before its script runs: where media is served.
// Events and show requests that come before the page listens wait in
// arrays that the page takes over.
std::string config_script(const std::string& media_base) {
  return "window.__tesselConfig={mediaBase:\"" + media_base + "\"};"
         "window.__tesselPendingEvents=[];"
         "window.__tesselEvents=function(b){window.__tesselPendingEvents.push.apply(window.__tesselPendingEvents,b)};"
         "window.__tesselPendingOpen=[];"
         "window.__tesselOpen=function(r){window.__tesselPendingOpen.push(r)};";
}

}  // namespace


void MainWindow::Impl::deliver(const std::string& request_json) {
  std::string script = "window.__tesselOpen(" + request_json + ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void MainWindow::Impl::flush() {
  std::vector<std::string> waiting;
  waiting.swap(pending);
  for (const auto& request : waiting) deliver(request);
}

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MainWindow::~MainWindow() = default;

std::unique_ptr<MainWindow> MainWindow::open(GtkApplication* app, Backend& backend, bool automation) {
  auto shell = std::make_unique<Impl>();
  if (!shell->media.start()) return nullptr;
  shell->csp = page::window_csp(shell->media.origin());

  shell->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(shell->window, kProductName);
  gtk_window_set_default_size(shell->window, kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(shell->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(shell->window, GTK_WIN_POS_CENTER);
  set_icon(shell->window);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #05070D; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(shell->window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  std::string data = data_dir(g_get_user_data_dir()), cache = data_dir(g_get_user_cache_dir());
  WebKitWebsiteDataManager* store = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(store, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(store);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_schemes(context, &shell->csp);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), shell.get());
  }

  shell->bridge = std::make_unique<Bridge>(backend, shell->window);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  shell->bridge->attach(content);
  std::string config = config_script(shell->media.base_url());
  WebKitUserScript* script = webkit_user_script_new(config.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, std::getenv("TESSEL_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a graphics device, compositing runs on GL emulated by the
  // processor: a list of 100,000 rows then takes about 150 ms per scroll
  // frame and its first rows a third longer; drawn plainly, about 20 ms.
  if (!platform::has_graphics_device()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "settings", settings, "is-controlled-by-automation",
                                             automation ? TRUE : FALSE, nullptr));
  webkit_web_view_set_background_color(shell->view, &kInk);
  g_signal_connect(shell->view, "notify::title", G_CALLBACK(on_title), shell.get());
  g_signal_connect(shell->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shell.get());
  g_signal_connect(shell->view, "load-changed", G_CALLBACK(on_load_changed), shell.get());
  g_signal_connect(shell->view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  // window.close() from the page, or a driver closing it, closes the window.
  g_signal_connect_swapped(shell->view, "close", G_CALLBACK(gtk_widget_destroy), shell->window);
  g_signal_connect(shell->window, "delete-event", G_CALLBACK(on_delete), shell.get());
  shell->bridge->connect_view(shell->view);
  watch_file_drops(shell->view);

  gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
  // The application runs as long as its window is open.
  gtk_window_set_application(shell->window, app);
  webkit_web_view_load_uri(shell->view, "app://tessel/index.html");
  gtk_widget_show_all(GTK_WIDGET(shell->window));
  gtk_widget_grab_focus(GTK_WIDGET(shell->view));
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(shell)));
}

void MainWindow::show(const std::vector<ShowRequest>& requests, bool new_tab) {
  for (const auto& request : requests) {
    std::string json = request_json(request, new_tab);
    if (impl_->page_loaded) {
      impl_->deliver(json);
    } else {
      impl_->pending.push_back(std::move(json));
    }
  }
}

void MainWindow::present(const std::string& startup_id) {
  // A startup id also raises the window, with the time the caller was started.
  if (!startup_id.empty()) {
    gtk_window_set_startup_id(impl_->window, startup_id.c_str());
  } else {
    gtk_window_present(impl_->window);
  }
}

}  // namespace tessel::gtk
