// Mount table, space and labels on Linux: /proc/self/mounts, statvfs, the
// udev label links and the block devices' `removable` flag in sysfs.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/mounts.h"

namespace tessel::platform {

namespace {

// Mount tables escape space, tab, newline and backslash as \ooo.
std::string unescape_octal(const std::string& field) {
  // Only a backslash followed by three octal digits, the first 0–3 so the value fits a byte, is
  // decoded: "/mnt/my\040disk" becomes "/mnt/my disk" (4×8 = 32, a space); any other backslash is
  // copied as is.
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// udev names label links with \xNN for bytes outside its safe set.
std::string unescape_hex(const std::string& name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Needs "\x" plus two hex digits of either case: "\x20" gives 2×16+0 = 32, a space; a shorter
    // or malformed sequence is copied literally.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 && hex(name[i + 3]) >= 0) {
      out.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

std::optional<std::string> real_path(const std::string& path) {
  // Resolves into a PATH_MAX stack buffer; returns nullopt when the path does not exist or cannot
  // be resolved.
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  // With no slash the whole path is returned, and a trailing slash gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool flag_file_is_one(const std::string& path) {
  std::ifstream f(path);
  char c = 0;
  // True only when the first byte is '1'; a missing or empty file reads nothing and gives false.
  return f.get(c) && c == '1';
}

}  // namespace

MountSources default_mount_sources() {
  MountSources s{"/proc/self/mounts", "/dev/disk/by-label", "/sys/class/block"};
  // A non-empty TESSEL_MOUNT_TABLE replaces only the mount table path; the label and block folders
  // keep their defaults.
  if (const char* table = std::getenv("TESSEL_MOUNT_TABLE"); table != nullptr && *table != 0) s.mount_table = table;
  return s;
}

std::vector<MountEntry> parse_mount_table(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string source, point, type;
    // Lines with fewer than three fields, such as blank ones, are skipped, and fields after the
    // type are ignored; a successful read guarantees source is non-empty.
    if (!(fields >> source >> point >> type)) continue;
    if (source[0] == '#') continue;
    out.push_back({unescape_octal(source), unescape_octal(point), unescape_octal(type)});
  }
  return out;
}

std::vector<MountEntry> read_mount_table(const std::string& table_path) {
  std::ifstream f(table_path, std::ios::binary);
  // An unreadable table gives an empty list, just as an empty table would.
  if (!f) return {};
  std::ostringstream text;
  text << f.rdbuf();
  return parse_mount_table(text.str());
}

std::optional<Space> space_of(const std::string& mount_point) {
  struct statvfs st;
  if (statvfs(mount_point.c_str(), &st) != 0) return std::nullopt;
  // f_blocks and f_bavail are counted in f_frsize units, with f_bsize as the fallback when that is
  // zero: 1,000,000 blocks of 4096 bytes give 4,096,000,000 bytes total.
  uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  return Space{static_cast<uint64_t>(st.f_blocks) * unit, static_cast<uint64_t>(st.f_bavail) * unit};
}

std::string volume_label(const std::string& source, const std::string& labels_dir) {
  // Only a source that is a path, such as /dev/sda1, can have a label; sources like "tmpfs" yield
  // an empty string.
  if (source.empty() || source[0] != '/') return {};
  auto device = real_path(source);
  if (!device) return {};
  DIR* dir = opendir(labels_dir.c_str());
  if (dir == nullptr) return {};
  std::string label;
  // Every link is resolved and compared with the resolved source, so a source given through some
  // other symlink still matches; the first matching link name, unescaped, becomes the label.
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    auto target = real_path(labels_dir + "/" + name);
    if (target && *target == *device) {
      label = unescape_hex(name);
      break;
    }
  }
  closedir(dir);
  return label;
}

bool is_removable_device(const std::string& source, const std::string& block_dir) {
  if (source.empty() || source[0] != '/') return false;
  auto device = real_path(source);
  if (!device) return false;
  // The resolved device's base name is used, so a source such as a label symlink still finds the
  // node sda1 under block_dir.
  std::string node = block_dir + "/" + base_name(*device);
  // A partition's flag lives on its disk, the folder above it in sysfs.
  return flag_file_is_one(node + "/removable") || flag_file_is_one(node + "/../removable");
}

bool is_non_folder(const std::string& path) {
  struct stat st;
  // False when stat fails; stat follows symlinks, so a link to a folder counts as a folder.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace tessel::platform
