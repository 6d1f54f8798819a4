// Windows file-system access: errors, and attributes read from a handle
// opened for its attributes alone.

#include "platform/win32/fs_win32.h"

#include <string>

#include "platform/win32/wide.h"

namespace tessel::platform {

// Maps a Windows error code to an ErrorKind and keeps the raw code and the system's message. Codes
// not listed here become Other.
SysError error_from_code(int code) {
  SysError e;
  e.code = code;
  // The code arrives as an int, but the constants are DWORD, so the switch compares the unsigned
  // value.
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: e.kind = ErrorKind::NotFound; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: e.kind = ErrorKind::PermissionDenied; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: e.kind = ErrorKind::AlreadyExists; break;
    default: e.kind = ErrorKind::Other; break;
  }
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER, the system allocates the message and stores its pointer through the cast
  // address of `text`. That buffer must be released with LocalFree below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text) {
    // The system's messages end with a full stop and a line break.
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.')) --n;
    e.text = win32::to_utf8(std::wstring_view(text, n));
  } else {
    // When the system has no message for the code, the number is used instead, so the text is
    // never empty.
    e.text = "system error " + std::to_string(code);
  }
  if (text) LocalFree(text);
  return e;
}

// Only the text is set, so kind and code keep SysError's defaults.
SysError error_with_text(std::string text) {
  SysError e;
  e.text = std::move(text);
  return e;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A path is absolute if it starts with a drive letter, a colon and a separator ("C:\", "c:/x"), or
// with two separators and then a non-separator ("\\server"). "C:x" and "\x" are refused.
bool is_absolute_path(std::string_view path) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

bool is_pseudo_filesystem(const std::string&) { return false; }

SysResult<NodeInfo> node_info(const std::string& path, FollowLinks follow) {
  // An empty path is reported as not found instead of being passed to the system.
  if (path.empty()) return fail(error_from_code(ERROR_FILE_NOT_FOUND));
  return win32::info_of_path(win32::file_path(path), follow);
}

namespace win32 {

FileTime file_time(int64_t ticks) {
  if (ticks == 0) return {};
  constexpr int64_t kTicksTo1970 = 116444736000000000LL;
  const int64_t since = ticks - kTicksTo1970;
  int64_t sec = since / 10000000;
  int64_t rest = since % 10000000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder, which is
  // borrowed from the seconds. For example, one tick before 1970 gives since -1: sec 0 and rest -1
  // become sec -1 and rest 9999999, which is 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --sec;
  }
  return FileTime{sec, rest * 100, true};
}

int64_t file_ticks(const FileTime& time) {
  if (!time.known) return 0;
  // Nanoseconds below 100 are dropped, since one tick is 100 ns.
  return time.sec * 10000000 + time.nsec / 100 + 116444736000000000LL;
}

SysError last_error() { return error_from_code(static_cast<int>(GetLastError())); }

HANDLE open_for_attributes(const std::wstring& path, FollowLinks follow) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
  // Without following, the reparse point itself is opened instead of the item it names.
  if (follow == FollowLinks::No) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, flags, nullptr);
}

SysResult<NodeInfo> info_of_handle(HANDLE h, FollowLinks follow) {
  const DWORD file_type = GetFileType(h);
  // Character devices and pipes answer no file queries, so they come back as Other with default
  // fields.
  if (file_type == FILE_TYPE_CHAR || file_type == FILE_TYPE_PIPE) {
    NodeInfo device;
    device.type = NodeType::Other;  // a device or a pipe: no attributes of a file
    return device;
  }
  BY_HANDLE_FILE_INFORMATION by{};
  // Only a failure of the by-handle query fails the call. A failed FileBasicInfo query only loses
  // the change time.
  if (!GetFileInformationByHandle(h, &by)) return fail(last_error());
  FILE_BASIC_INFO basic{};
  const bool have_basic = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
  DWORD tag = 0;
  // The tag is read only when the item was opened without following and carries the reparse
  // attribute. Otherwise tag stays 0, is_link is false, and a followed item is never reported as a
  // link.
  if (follow == FollowLinks::No && (by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag_info{};
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag_info, sizeof tag_info)) tag = tag_info.ReparseTag;
  }
  auto ticks = [](const FILETIME& t) {
    // FILETIME splits its 64-bit tick count into two 32-bit halves.
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  NodeInfo info;
  const DWORD a = by.dwFileAttributes;
  if (is_link(a, tag)) {
    info.type = NodeType::Link;
  } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
    info.type = NodeType::Folder;
  } else {
    info.type = NodeType::File;
  }
  // Folders keep the default size.
  if (info.type != NodeType::Folder) {
    info.size = (static_cast<uint64_t>(by.nFileSizeHigh) << 32) | by.nFileSizeLow;
  }
  info.modified = file_time(ticks(by.ftLastWriteTime));
  info.created = file_time(ticks(by.ftCreationTime));
  // Without basic info, the change time falls back to the last write time.
  info.changed = have_basic ? file_time(basic.ChangeTime.QuadPart) : info.modified;
  info.readonly = (a & FILE_ATTRIBUTE_READONLY) != 0;
  info.hidden = (a & FILE_ATTRIBUTE_HIDDEN) != 0;
  info.system = (a & FILE_ATTRIBUTE_SYSTEM) != 0;
  info.device = by.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  return info;
}

std::optional<std::string> path_of_handle(HANDLE h) {
  std::wstring out(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
  // A result of 0 means failure. A result at least as large as the buffer means the path did not
  // fit.
  if (n == 0 || n >= out.size()) return std::nullopt;
  out.resize(n);
  // The system answers "\\?\C:\..." or "\\?\UNC\server\share\...".
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // "\\?\UNC\" is 8 characters. Dropping them and prefixing two backslashes gives
    // "\\server\share\...".
    out = L"\\\\" + out.substr(8);
  } else if (out.rfind(L"\\\\?\\", 0) == 0) {
    // Drops the 4-character "\\?\" prefix, leaving "C:\...".
    out = out.substr(4);
  }
  return to_utf8(out);
}

SysResult<NodeInfo> info_of_path(const std::wstring& path, FollowLinks follow) {
  HANDLE h = open_for_attributes(path, follow);
  if (h == INVALID_HANDLE_VALUE) return fail(last_error());
  auto info = info_of_handle(h, follow);
  // The handle is closed whether or not the query succeeded.
  CloseHandle(h);
  return info;
}

}  // namespace win32

}  // namespace tessel::platform
