/*
 * Exports the FileManager1 interface on the session bus and turns its three methods into show
 * requests for the window. The constructor registers the object before asking for the name, and
 * the destructor undoes both through the ids it kept. Each method call comes through the vtable to
 * call(), which reads the URIs, keeps the local paths, builds requests, hands them to the ShowFn
 * with the caller's startup id and then replies.
 */
#include "shell/gtk/file_manager_service.h"

#include <cstring>

namespace tessel::gtk {

namespace {

constexpr const char* kName = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterfaceXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowFolders'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "<method name='ShowItemProperties'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<FileManagerService*>(data)->call(method, parameters, invocation);
}

// Only method calls are handled; the interface has no properties.
const GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

}  // namespace

FileManagerService::FileManagerService(GDBusConnection* bus, ShowFn show) : bus_(bus), show_(std::move(show)) {
  // This reference is held until the destructor drops it.
  g_object_ref(bus_);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  object_id_ = g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &kVTable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // Queued behind a program that holds the name already, and handed over
  // to a file manager that starts later and asks for it.
  owner_id_ = g_bus_own_name_on_connection(bus_, kName, G_BUS_NAME_OWNER_FLAGS_ALLOW_REPLACEMENT, nullptr, nullptr,
                                           nullptr, nullptr);
}

FileManagerService::~FileManagerService() {
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  g_object_unref(bus_);
}

void FileManagerService::call(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  // ShowItemProperties shows the items selected: the page has no
  // properties view to open from outside.
  ShowMode mode = std::strcmp(method, "ShowFolders") == 0 ? ShowMode::Open : ShowMode::Select;
  GVariantIter* uris = nullptr;
  const gchar* startup_id = nullptr;
  // The "as" iterator is a new one and is freed below; the "&s" startup id points into
  // `parameters` and is not freed.
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  std::vector<std::string> paths;
  std::vector<std::string> refused;
  const gchar* uri = nullptr;
  size_t given = 0;
  while (g_variant_iter_next(uris, "&s", &uri)) {
    // URIs past the limit are still counted, so the reply can tell the caller that the list was
    // cut.
    if (++given > kMaxShowItems) continue;
    // Only local files: the caller is told about anything else.
    if (auto path = local_path_of_uri(uri)) {
      paths.push_back(*path);
    } else {
      refused.push_back(uri);
    }
  }
  g_variant_iter_free(uris);
  if (paths.empty()) {
    std::string message = refused.empty() ? "No items were given." : "Tessel shows local files only: " + refused[0];
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  message.c_str());
    return;
  }
  auto requests = show_requests(paths, mode);
  const bool capped = cap_tabs(requests) || given > kMaxShowItems;
  // The window shows what was kept even when the reply below is an error.
  show_(requests, startup_id ? startup_id : "");
  if (capped) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                                                  kShowLimitMessage);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace tessel::gtk
