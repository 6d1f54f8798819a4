/*
 * Connects the web view's four drag signals to handlers that turn drags of file URIs from other
 * programs into calls of the page's window.__tesselDrop. All four handlers share one DropState,
 * which holds the view and the id of a pending "leave" timeout that motion and received data
 * cancel. A drop only asks for the text/uri-list data, and the paths reach the page when that data
 * arrives.
 */
#include "shell/gtk/drops.h"

#include <string>
#include <vector>

#include "app/json.h"

namespace tessel::gtk {

namespace {

struct DropState {
  WebKitWebView* view;
  // Id of the 50 ms timeout that will report "leave"; 0 when none is pending.
  guint pending_leave = 0;
};

void report(WebKitWebView* view, const char* type, int x, int y, const std::vector<std::string>& paths) {
  // The call is guarded, so nothing fails before the page has defined the hook; the paths go in as
  // JSON through to_json.
  std::string script = "window.__tesselDrop&&window.__tesselDrop({type:\"" + std::string(type) +
                       "\",x:" + std::to_string(x) + ",y:" + std::to_string(y) + ",paths:" + to_json(paths) + "})";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool from_outside(GtkWidget* widget, GdkDragContext* context) {
  // A drag that began in this view belongs to the web view, and only a drag that offers a URI list
  // counts as files from outside.
  if (gtk_drag_get_source_widget(context) == widget) return false;
  GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uris) return true;
  }
  return false;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  if (!from_outside(widget, context)) return FALSE;
  auto* state = static_cast<DropState*>(data);
  if (state->pending_leave) {
    g_source_remove(state->pending_leave);
    state->pending_leave = 0;
  }
  report(state->view, "over", x, y, {});
  // A copy is offered, and returning TRUE ends the signal here, so the web view's own motion
  // handling does not run for this drag.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean send_leave(gpointer data) {
  auto* state = static_cast<DropState*>(data);
  state->pending_leave = 0;
  report(state->view, "leave", 0, 0, {});
  return G_SOURCE_REMOVE;
}

// GTK sends "leave" just before "drop"; the leave is held back a moment
// so that a drop does not look like a drag that went away.
void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  if (!from_outside(widget, context)) return;
  auto* state = static_cast<DropState*>(data);
  // Repeated leaves within the delay share the one timeout already pending.
  if (!state->pending_leave) state->pending_leave = g_timeout_add(50, send_leave, state);
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!from_outside(widget, context)) return FALSE;
  // The paths come later, in drag-data-received.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
             guint time, gpointer data) {
  if (!from_outside(widget, context)) return;
  auto* state = static_cast<DropState*>(data);
  if (state->pending_leave) {
    g_source_remove(state->pending_leave);
    state->pending_leave = 0;
  }
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  // URIs that GLib cannot turn into a local filename are skipped.
  for (gchar** u = uris; u && *u; ++u) {
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  report(state->view, "drop", x, y, paths);
  // The drop succeeds only when some path was found, and FALSE for delete asks for a copy, not a
  // move.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
}

}  // namespace

void watch_file_drops(WebKitWebView* view) {
  auto* state = new DropState{view};
  GtkWidget* w = GTK_WIDGET(view);
  g_signal_connect(w, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(w, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(w, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(w, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace tessel::gtk
