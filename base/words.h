// The words of the system in front of the user. Every backend text that
// names a facility of the operating system (its trash, its file manager, its
// refusal of access, its archive tool) takes that facility's name from one
// table per platform; the table is chosen once, by the platform the program
// was built for. Patterns hold "{path}", "{stem}" or "{why}" where a value
// goes (see fill()).
#pragma once

#include <string>
#include <string_view>

namespace tessel {

struct PlatformWords {
  std::string_view trash;               // the place deleted items go: "Trash"
  std::string_view file_manager;        // "file manager" (as in "Show in file manager")
  std::string_view access_denied;       // "... open {path}. It may need administrator rights."
  std::string_view reserved_name;       // "{stem} is reserved on Windows."
  std::string_view archive_tool_start;  // "Couldn't start the archive tool (bsdtar): {why}"
  std::string_view archive_unreadable;  // "The archive tool can't open this archive ({why}). ..."
  std::string_view text_editor;         // "Text editor"
  std::string_view shortcut_type;       // the type description of a Windows shortcut (.lnk)
};

extern const PlatformWords kWindowsWords;
extern const PlatformWords kPosixWords;

// The table of the platform this program was built for.
const PlatformWords& words();

// `pattern` with every "{key}" replaced by `value`; other braces stay.
std::string fill(std::string_view pattern, std::string_view key, std::string_view value);

}  // namespace tessel
