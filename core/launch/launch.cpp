/*
 * Starts desktop programs for a path without waiting for them: open_default and open_with hand an
 * absolute path to xdg-open or to the chooser given, and reveal asks the file manager over D-Bus
 * to select the item, opening its parent folder when nothing answers. start_program turns a failed
 * spawn into error_text.
 */
#include "core/launch/launch.h"

#include "base/percent.h"
#include "core/entries/entry.h"

namespace tessel {

namespace {

// The folder that holds an absolute path ("/" for "/" itself).
std::string parent_of(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return p.substr(0, slash);
}

bool session_bus_reachable() {
  if (platform::env_value("DBUS_SESSION_BUS_ADDRESS")) return true;
  auto runtime = platform::env_value("XDG_RUNTIME_DIR");
  // With no address variable, a bus socket in the runtime folder still counts.
  return runtime && platform::node_info(*runtime + "/bus", platform::FollowLinks::Yes).ok();
}

// Asks the desktop's file manager to show the item selected; false when no
// file manager answers on the session bus.
bool show_items_over_dbus(const std::string& absolute) {
  if (!session_bus_reachable()) return false;
  platform::SpawnRequest request{"dbus-send",
                           {"--session", "--print-reply", "--reply-timeout=5000",
                            "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                            "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(absolute), "string:"},
                           std::nullopt};
  auto result = platform::run_helper(request, 6000);
  // A failed run or a nonzero status means no file manager handled it, and the caller falls back.
  return result && result->status == 0;
}

}  // namespace

Status<std::string> start_program(const platform::SpawnRequest& request) {
  auto started = platform::spawn_detached(request);
  if (!started) return fail(error_text(started.error()));
  return Ok{};
}

std::string file_uri(const std::string& absolute) { return "file://" + percent_encode_path(absolute); }

Status<std::string> open_default(const std::string& path) {
  auto info = platform::node_info(path, platform::FollowLinks::Yes);
  if (!info) return fail(error_text(info.error()));
  // Absolute, so that a name starting with "-" is never taken for an option.
  return start_program({"xdg-open", {platform::absolute_path(path)}, std::nullopt});
}

Status<std::string> reveal(const std::string& path) {
  std::string absolute = platform::absolute_path(path);
  // Links are not followed, so a broken link can still be revealed; the error names the path as
  // the caller gave it.
  auto info = platform::node_info(absolute, platform::FollowLinks::No);
  if (!info) return fail(io_error_message(info.error(), path));
  if (show_items_over_dbus(absolute)) return Ok{};
  return start_program({"xdg-open", {parent_of(absolute)}, std::nullopt});
}

Status<std::string> open_with(const std::string& path, const std::string& chooser) {
  return start_program({chooser, {"open-with", platform::absolute_path(path)}, std::nullopt});
}

}  // namespace tessel
