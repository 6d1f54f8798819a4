#include "shell/open_with/open_with.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace tessel {

namespace {

void show_error(const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                             text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Tessel");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The content type the chooser offers programs for: what the file says it
// is, else a guess from its name (a file that vanished meanwhile).
std::string content_type_of(GFile* file, const std::string& path) {
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  std::string type;
  if (info != nullptr) {
    if (const char* t = g_file_info_get_content_type(info)) type = t;
    g_object_unref(info);
  }
  if (type.empty()) {
    gchar* guess = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    type = guess;
    g_free(guess);
  }
  return type;
}

// Starts `app` with the file; false after telling the user why not.
bool launch(GAppInfo* app, GFile* file) {
  GList files = {file, nullptr, nullptr};
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  GError* error = nullptr;
  bool ok = g_app_info_launch(app, &files, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (!ok) {
    show_error(std::string("The program could not be started: ") + (error ? error->message : "unknown error"));
    if (error) g_error_free(error);
  }
  return ok;
}

}  // namespace

int run_open_with(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tessel open-with PATH\n", stderr);
    return 2;
  }
  const std::string path = argv[2];
  // GTK's own options are not read from our command line: a file named like
  // one of them must stay the file.
  g_set_prgname("tessel");
  g_set_application_name("Tessel");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("error while running Tessel\n", stderr);
    return 1;
  }

  GFile* file = g_file_new_for_path(path.c_str());
  std::string type = content_type_of(file, path);
  GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(nullptr, GTK_DIALOG_MODAL, type.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Open with");
  gchar* name = g_file_get_basename(file);
  gchar* heading = g_strdup_printf("Choose the program to open “%s”", name);
  gtk_app_chooser_dialog_set_heading(GTK_APP_CHOOSER_DIALOG(dialog), heading);
  g_free(heading);
  g_free(name);
  GtkWidget* widget = gtk_app_chooser_dialog_get_widget(GTK_APP_CHOOSER_DIALOG(dialog));
  // The current default first, selected, so that Enter keeps it.
  gtk_app_chooser_widget_set_show_default(GTK_APP_CHOOSER_WIDGET(widget), TRUE);
  gtk_app_chooser_widget_set_show_fallback(GTK_APP_CHOOSER_WIDGET(widget), TRUE);
  gtk_app_chooser_widget_set_show_other(GTK_APP_CHOOSER_WIDGET(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  int status = 0;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog));
    gtk_widget_hide(dialog);
    if (app == nullptr || !launch(app, file)) status = 1;
    if (app != nullptr) g_object_unref(app);
  }
  gtk_widget_destroy(dialog);
  g_object_unref(file);
  return status;
}

}  // namespace tessel
