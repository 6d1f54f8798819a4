// Test helpers for platform/win32: a private temporary folder, and files
// made with the system's own calls (by their "\\?\" paths, so names the
// path rules would rewrite are made as they are).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32/wide.h"

namespace tessel::platform::win32::testing {

class WinTempDir {
 public:
  WinTempDir() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    static int counter = 0;
    path_ = std::wstring(base) + L"tessel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~WinTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + path_, ignored);
  }
  WinTempDir(const WinTempDir&) = delete;
  WinTempDir& operator=(const WinTempDir&) = delete;

  // The folder as UTF-8, the form the platform's calls take.
  std::string path() const { return to_utf8(path_); }
  std::string operator/(const std::string& name) const { return path() + "\\" + name; }

 private:
  std::wstring path_;
};

// Makes the file at `path` (UTF-8) with `bytes`; false when the system refuses.
inline bool make_file(const std::string& path, const std::string& bytes = {}) {
  HANDLE h = CreateFileW(file_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok;
}

inline bool make_folder_at(const std::string& path) { return CreateDirectoryW(file_path(path).c_str(), nullptr) != 0; }

}  // namespace tessel::platform::win32::testing
