// The archive tool's file steps on Windows.

#include <windows.h>
#include <bcrypt.h>

#include "platform/archive_fs.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

std::string temp_folder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  std::wstring path(buffer, n);
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return win32::to_utf8(path);
}

SysResult<Ok> make_private_folder(const std::string& path) {
  // The user's temporary folder (below the profile) is the user's own: its
  // inherited permissions keep other users out. A folder already there
  // must be a real folder, not a link someone put in its place.
  const std::wstring wide = win32::file_path(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return Ok{};
  if (GetLastError() != ERROR_ALREADY_EXISTS) return fail(win32::last_error());
  auto info = win32::info_of_path(wide, FollowLinks::No);
  if (!info) return fail(std::move(info).error());
  if (info->type != NodeType::Folder) return fail(error_from_code(ERROR_ALREADY_EXISTS));
  return Ok{};
}

bool path_exists(const std::string& path) {
  return GetFileAttributesW(win32::file_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string unused_name(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  for (;;) {
    unsigned char random[8];
    BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    std::string name = prefix;
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char b : random) {
      name += kDigits[b >> 4];
      name += kDigits[b & 15];
    }
    std::string path = folder + "\\" + name + "-" + suffix;
    if (!path_exists(path)) return path;
  }
}

SysResult<Ok> rename_path(const std::string& from, const std::string& to) {
  if (!MoveFileExW(win32::file_path(from).c_str(), win32::file_path(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return fail(win32::last_error());
  }
  return Ok{};
}

}  // namespace tessel::platform
