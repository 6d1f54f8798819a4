/*
 * Resolves a path to its final form by opening it with links followed and asking the open handle
 * for its path; nullopt when it can't be opened.
 */
#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

std::optional<std::string> real_path(const std::string& path) {
  HANDLE h = win32::open_for_attributes(win32::file_path(path), FollowLinks::Yes);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  auto out = win32::path_of_handle(h);
  CloseHandle(h);
  return out;
}

}  // namespace tessel::platform
