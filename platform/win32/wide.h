// Text between the backend (UTF-8) and the Windows API (UTF-16), and the
// path form every file call of platform/win32 passes to the system.
#pragma once

#include <string>
#include <string_view>

namespace tessel::platform::win32 {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// The UTF-16 form of `path` for the file calls: forward slashes become
// backslashes, and an absolute path gets the "\\?\" prefix ("\\?\UNC\" for
// a share), so that paths longer than MAX_PATH work and names are passed
// as they are (trailing dots and spaces, reserved device names) instead of
// being rewritten by the system's path rules. A relative path is left
// relative. "." and ".." components are resolved first, as the prefix
// turns that off too.
std::wstring file_path(std::string_view path);

// `parent` (a file_path) joined with the child `name`.
std::wstring child_path(const std::wstring& parent, std::string_view name);

}  // namespace tessel::platform::win32
