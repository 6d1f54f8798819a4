#include "base/words.h"

namespace tessel {

// The spec's words, exactly: on Windows the user reads Windows' own names.
const PlatformWords kWindowsWords = {
    .trash = "Recycle Bin",
    .file_manager = "Explorer",
    .access_denied = "Windows won't let Tessel open {path}. It may need administrator rights.",
    .reserved_name = "{stem} is reserved by Windows.",
    .archive_tool_start = "Couldn't start Windows' archive tool: {why}",
    .archive_unreadable = "Windows can't open this archive ({why}). 7-Zip opens more archive types.",
    .text_editor = "Notepad",
    .shortcut_type = "Windows Explorer",
};

// On Linux the same texts name the desktop's facilities. The reserved-name
// rule stays (names must survive a copy to a USB stick or a Windows share);
// only its message says where the rule comes from.
const PlatformWords kPosixWords = {
    .trash = "Trash",
    .file_manager = "file manager",
    .access_denied = "The system won't let Tessel open {path}. It may need administrator rights.",
    .reserved_name = "{stem} is reserved on Windows.",
    .archive_tool_start = "Couldn't start the archive tool (bsdtar): {why}",
    .archive_unreadable = "The archive tool can't open this archive ({why}). 7-Zip opens more archive types.",
    .text_editor = "Text editor",
    .shortcut_type = "Windows shortcut",
};

const PlatformWords& words() {
#ifdef _WIN32
  return kWindowsWords;
#else
  return kPosixWords;
#endif
}

std::string fill(std::string_view pattern, std::string_view key, std::string_view value) {
  std::string marker = "{" + std::string(key) + "}";
  std::string out;
  out.reserve(pattern.size() + value.size());
  size_t at = 0;
  for (size_t hit; (hit = pattern.find(marker, at)) != std::string_view::npos; at = hit + marker.size()) {
    out.append(pattern, at, hit - at);
    out.append(value);
  }
  out.append(pattern, at, std::string_view::npos);
  return out;
}

}  // namespace tessel
