// Drives on Windows: the drive letters the system has, each described as a
// mount of its root. The file-system field carries the drive's kind in the
// words the drive listing knows ("cifs" for a network drive, "udf" for a
// CD or DVD, "ramfs" for a RAM disk); a fixed or removable drive carries
// its file system's own name ("NTFS", "exFAT", …). A mapped network drive
// whose share is disconnected is still listed: it keeps its letter.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mounts.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

std::string drive_fs_type(const std::wstring& root) {
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_REMOTE: return "cifs";
    case DRIVE_CDROM: return "udf";
    case DRIVE_RAMDISK: return "ramfs";
    default: break;
  }
  wchar_t fs[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH + 1)) return "";
  return win32::to_utf8(fs);
}

}  // namespace

MountSources default_mount_sources() {
  MountSources s;
  if (const wchar_t* table = _wgetenv(L"TESSEL_MOUNT_TABLE"); table && *table) s.mount_table = win32::to_utf8(table);
  return s;
}

std::vector<MountEntry> parse_mount_table(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string source, point, type;
    if (!(fields >> source >> point >> type)) continue;
    if (source[0] == '#') continue;
    out.push_back({source, point, type});
  }
  return out;
}

std::vector<MountEntry> read_mount_table(const std::string& table_path) {
  if (!table_path.empty()) {
    std::ifstream f(std::filesystem::path(win32::to_wide(table_path)), std::ios::binary);
    if (!f) return {};
    std::ostringstream text;
    text << f.rdbuf();
    return parse_mount_table(text.str());
  }
  // The drive letters, in order; a letter without a medium (an empty card
  // reader) is left out, a disconnected network drive is not.
  std::vector<MountEntry> out;
  // No error dialog for a drive without a medium.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(letters & (1u << i))) continue;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    const UINT type = GetDriveTypeW(root.c_str());
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) continue;
    std::string fs = drive_fs_type(root);
    if (fs.empty() && type != DRIVE_REMOTE) continue;
    out.push_back({win32::to_utf8(root), win32::to_utf8(root), fs});
  }
  SetErrorMode(old_mode);
  return out;
}

std::optional<Space> space_of(const std::string& mount_point) {
  ULARGE_INTEGER free_to_user, total, free_all;
  if (!GetDiskFreeSpaceExW(win32::to_wide(mount_point).c_str(), &free_to_user, &total, &free_all)) return std::nullopt;
  return Space{total.QuadPart, free_to_user.QuadPart};
}

std::string volume_label(const std::string& source, const std::string&) {
  // A name buffer of 261 UTF-16 units; the label ends at its first NUL.
  wchar_t name[261] = {};
  if (!GetVolumeInformationW(win32::to_wide(source).c_str(), name, 261, nullptr, nullptr, nullptr, nullptr, 0)) {
    return "";
  }
  return win32::to_utf8(std::wstring(name));
}

bool is_removable_device(const std::string& source, const std::string&) {
  return GetDriveTypeW(win32::to_wide(source).c_str()) == DRIVE_REMOVABLE;
}

bool is_non_folder(const std::string& path) {
  DWORD a = GetFileAttributesW(win32::file_path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tessel::platform
