/*
 * Converts text between UTF-8 and UTF-16 and builds the path form the file calls take. Each
 * conversion asks the system for the output length, then converts into a buffer of that size.
 * file_path turns slashes into backslashes and leaves long-form and device paths alone. Drive and
 * share paths are cleaned by resolve_dots and then prefixed; resolve_dots is told how many leading
 * characters are the root, so ".." never removes the drive or the server and share. child_path
 * appends one name to a path file_path already made.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/wide.h"

namespace tessel::platform::win32 {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  // The first call, with no buffer, returns the UTF-16 length; the second fills a string of that
  // length. The early return keeps a zero length out of both calls.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  // As in to_wide: a first call gets the byte count, and a second writes into a string of that
  // size.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

namespace {

bool separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Drops "." components and lets ".." take away the one before it, never
// above `keep` characters (the root).
std::wstring resolve_dots(const std::wstring& path, size_t keep) {
  std::vector<std::wstring> parts;
  // Starting at `keep` means the root is never split into parts. For example, "C:\a\.\b\..\c" with
  // keep 3 gives the parts a and c, and so "C:\a\c".
  size_t i = keep;
  while (i < path.size()) {
    while (i < path.size() && separator(path[i])) ++i;
    size_t end = i;
    while (end < path.size() && !separator(path[end])) ++end;
    std::wstring part = path.substr(i, end - i);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(std::move(part));
    }
    i = end;
  }
  std::wstring out = path.substr(0, keep);
  for (size_t k = 0; k < parts.size(); ++k) {
    // A drive root such as "C:\" already ends in a separator, so nothing is added before the first
    // part; a share root such as "server\share" gets one.
    if (!out.empty() && !separator(out.back())) out.push_back(L'\\');
    out += parts[k];
  }
  return out;
}

}  // namespace

std::wstring file_path(std::string_view path) {
  std::wstring w = to_wide(path);
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  // Already in the long form, or a device ("\\.\NUL", "\\.\pipe\x").
  if (w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
  // Only a letter, a colon and a backslash make a drive path. "C:x", which is relative to the
  // drive, falls through and is returned unchanged.
  const bool drive = w.size() >= 3 && w[1] == L':' && w[2] == L'\\' &&
                     ((w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z'));
  if (drive) return L"\\\\?\\" + resolve_dots(w, 3);
  if (w.rfind(L"\\\\", 0) == 0) {
    // \\server\share\rest: the server and share stay the root.
    size_t server_end = w.find(L'\\', 2);
    // "\\server" with no share has no root to keep, so it is returned unchanged.
    if (server_end == std::wstring::npos) return w;
    size_t share_end = w.find(L'\\', server_end + 1);
    if (share_end == std::wstring::npos) share_end = w.size();
    // For "\\server\share\x\..\y": server_end is 8 and share_end is 14, so keep is 12
    // ("server\share"). The result is "\\?\UNC\server\share\y".
    return L"\\\\?\\UNC\\" + resolve_dots(w.substr(2), share_end - 2);
  }
  return w;
}

std::wstring child_path(const std::wstring& parent, std::string_view name) {
  std::wstring out = parent;
  // No backslash is added to an empty parent or to one already ending in a separator, so "C:\"
  // plus "a" gives "C:\a".
  if (!out.empty() && !separator(out.back())) out.push_back(L'\\');
  out += to_wide(name);
  return out;
}

}  // namespace tessel::platform::win32
