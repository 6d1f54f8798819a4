// What other programs ask the window to show: folders and items named on
// the command line (paths or file: URIs, as desktop entries pass them with
// %U) or sent over the session bus. Each becomes a folder to open, with the
// items to select in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel::gtk {

struct ShowRequest {
  std::string folder;               // the folder to open
  std::vector<std::string> select;  // absolute paths of items in it to select
};

// How a named item is shown.
enum class ShowMode {
  // A folder opens itself; anything else opens its folder, selected. What
  // does not exist opens as given (the page then says what is wrong).
  Open,
  // Every item, folders included, is shown selected in its folder.
  Select,
};

// The local path a file: URI names (percent escapes decoded; no host,
// "localhost" or this machine's name); nothing for other URIs, other hosts
// and malformed escapes.
std::optional<std::string> local_path_of_uri(const std::string& uri);

// An argument as a path: a file: URI decoded (percent escapes, "localhost"
// or this machine as host), a relative path joined to `cwd`; anything else
// (another URI scheme, an undecodable URI) unchanged.
std::string path_of_argument(const std::string& arg, const std::string& cwd);

// The requests for paths (already absolute), in order; items of one folder
// that follow each other share one request.
std::vector<ShowRequest> show_requests(const std::vector<std::string>& paths, ShowMode mode);

// What one call from another program may ask for: any program on the
// session bus can call, and each tab costs the page a listing. Past these,
// the rest is refused with kShowLimitMessage.
inline constexpr size_t kMaxShowItems = 100;
inline constexpr size_t kMaxShowTabs = 20;
inline constexpr const char* kShowLimitMessage =
    "Tessel shows at most 100 items and opens at most 20 folders at once; the rest were not shown.";

// Keeps the first kMaxShowTabs requests; true when some were dropped.
bool cap_tabs(std::vector<ShowRequest>& requests);

// A request as the page's JSON: {"path":…,"select":[…],"newTab":…}.
std::string request_json(const ShowRequest& request, bool new_tab);

}  // namespace tessel::gtk
