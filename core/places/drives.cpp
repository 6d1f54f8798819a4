#include "core/places/drives.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

#include "core/text/utf8.h"
#include "platform/fs.h"

namespace tessel {

namespace {

template <size_t N>
bool one_of(std::string_view s, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), s) != std::end(set);
}

// Kernel pseudo file systems, desktop helper mounts, and read-only images
// (snap packages, live systems) that nobody browses as a drive.
constexpr std::string_view kNotDrives[] = {
    "proc",       "sysfs",      "cgroup",      "cgroup2",        "devpts",     "mqueue",        "debugfs",
    "tracefs",    "securityfs", "bpf",         "autofs",         "fusectl",    "configfs",      "pstore",
    "binfmt_misc", "hugetlbfs", "nsfs",        "devtmpfs",       "efivarfs",   "rpc_pipefs",    "nfsd",
    "selinuxfs",  "squashfs",   "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs"};

constexpr std::string_view kNetwork[] = {
    "nfs",        "nfs4",       "cifs",        "smb3",           "smbfs",      "ncpfs",         "afs",
    "ceph",       "glusterfs",  "davfs",       "fuse.sshfs",     "fuse.rclone", "fuse.s3fs",    "fuse.glusterfs",
    "fuse.curlftpfs", "fuse.davfs2"};

constexpr std::string_view kSystemFolders[] = {"/dev", "/proc", "/sys", "/boot", "/snap"};

// True when `path` is `folder` or lies below it.
bool at_or_below(std::string_view path, std::string_view folder) {
  if (path.substr(0, folder.size()) != folder) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

bool is_drive_mount(const platform::MountEntry& mount) {
  if (!platform::is_absolute_path(mount.mount_point)) return false;
  if (one_of(mount.fs_type, kNotDrives)) return false;
  for (auto folder : kSystemFolders) {
    if (at_or_below(mount.mount_point, folder)) return false;
  }
  if (at_or_below(mount.mount_point, "/run") && !at_or_below(mount.mount_point, "/run/media")) return false;
  return true;
}

std::string kind_by_mount(const platform::MountEntry& mount) {
  if (one_of(mount.fs_type, kNetwork)) return "network";
  if (mount.fs_type == "iso9660" || mount.fs_type == "udf") return "cd";
  if (mount.fs_type == "tmpfs" || mount.fs_type == "ramfs") return "ram";
  const std::string& p = mount.mount_point;
  if ((at_or_below(p, "/media") && p != "/media") || (at_or_below(p, "/run/media") && p != "/run/media")) {
    return "removable";
  }
  return "";
}

std::string default_label(const std::string& kind) {
  if (kind == "removable") return "USB drive";
  if (kind == "network") return "Network drive";
  if (kind == "cd") return "CD/DVD drive";
  return "Local Disk";
}

std::vector<Drive> list_drives(const platform::MountSources& sources) {
  // A later mount on the same point hides the earlier ones.
  std::map<std::string, platform::MountEntry> top;
  for (auto& m : platform::read_mount_table(sources.mount_table)) top[m.mount_point] = std::move(m);

  std::vector<Drive> out;
  for (const auto& [point, mount] : top) {
    if (!is_drive_mount(mount) || platform::is_non_folder(point)) continue;
    Drive d;
    d.path = lossy_utf8(point);
    d.kind = kind_by_mount(mount);
    if (d.kind.empty()) d.kind = platform::is_removable_device(mount.source, sources.block_dir) ? "removable" : "fixed";
    // Only block devices have labels; a share's source is not a label.
    if (d.kind != "network" && d.kind != "ram") d.label = lossy_utf8(platform::volume_label(mount.source, sources.labels_dir));
    // Without a label a drive is named by its mount folder, as the mount
    // points of one kind would otherwise all read the same; "/" keeps the
    // kind's default label.
    if (d.label.empty()) d.label = lossy_utf8(point.substr(point.find_last_of(platform::kSeparator) + 1));
    if (d.label.empty()) d.label = default_label(d.kind);
    if (auto space = platform::space_of(point)) {
      d.total = space->total;
      d.free = space->free;
    }
    out.push_back(std::move(d));
  }
  // The map is ordered by mount point, and "/" sorts before every other
  // absolute path, so it already comes first.
  return out;
}

}  // namespace tessel
