#include "shell/gtk/show_requests.h"

#include <glib.h>

#include "app/json.h"
#include "core/text/utf8.h"

namespace tessel::gtk {

namespace {

bool is_file_uri(const std::string& arg) { return g_ascii_strncasecmp(arg.c_str(), "file:", 5) == 0; }

// The folder that holds an absolute path ("/" for "/" itself).
std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_local_host(const char* host) {
  return host == nullptr || *host == '\0' || g_ascii_strcasecmp(host, "localhost") == 0 ||
         g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

}  // namespace

std::optional<std::string> local_path_of_uri(const std::string& uri) {
  if (!is_file_uri(uri)) return std::nullopt;
  // GLib's decoder refuses malformed escapes, an escaped "/" and NUL.
  char* host = nullptr;
  char* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
  std::optional<std::string> out;
  if (path && is_local_host(host)) out = path;
  g_free(path);
  g_free(host);
  return out;
}

std::string path_of_argument(const std::string& arg, const std::string& cwd) {
  if (is_file_uri(arg)) return local_path_of_uri(arg).value_or(arg);
  if (arg.empty() || arg[0] == '/' || cwd.empty()) return arg;
  // Joined by text only: ".." is never resolved by text, the system does it.
  return cwd.back() == '/' ? cwd + arg : cwd + "/" + arg;
}

std::vector<ShowRequest> show_requests(const std::vector<std::string>& paths, ShowMode mode) {
  std::vector<ShowRequest> out;
  for (const auto& path : paths) {
    // Links are followed: a link to a folder opens the folder.
    bool opens_itself = mode == ShowMode::Open && (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ||
                                                   !g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
    if (opens_itself || path == "/") {
      out.push_back({path, {}});
      continue;
    }
    std::string parent = parent_of(path);
    if (!out.empty() && out.back().folder == parent && !out.back().select.empty()) {
      out.back().select.push_back(path);
    } else {
      out.push_back({parent, {path}});
    }
  }
  return out;
}

bool cap_tabs(std::vector<ShowRequest>& requests) {
  if (requests.size() <= kMaxShowTabs) return false;
  requests.resize(kMaxShowTabs);
  return true;
}

std::string request_json(const ShowRequest& request, bool new_tab) {
  // Names that are not UTF-8 are shown with U+FFFD, as launch_args does.
  JsonText text;
  JsonWriter w(text);
  w.StartObject();
  write_field(w, "path", lossy_utf8(request.folder));
  w.Key("select");
  w.StartArray();
  for (const auto& item : request.select) write_json(w, lossy_utf8(item));
  w.EndArray();
  write_field(w, "newTab", new_tab);
  w.EndObject();
  return text.take();
}

}  // namespace tessel::gtk
