// The mounted file systems, their space, labels and devices: what stands in
// for drive letters on this platform. Every call answers what it can; a
// question the system cannot answer gives an empty or zero answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel::platform {

// One line of the mount table, with its octal escapes (\040 …) decoded.
struct MountEntry {
  std::string source;       // the device or share ("/dev/sdb1", "server:/export")
  std::string mount_point;  // where it is mounted
  std::string fs_type;      // "ext4", "nfs4", "fuse.sshfs" …
};

// Where the facts about mounts are read from. default_mount_sources()
// describes this machine; tests point them at fixture files and folders.
struct MountSources {
  std::string mount_table;  // the table of mounts, in fstab format
  std::string labels_dir;   // links named by volume label
  std::string block_dir;    // per block device: its `removable` flag
};

// The sources of this machine (on POSIX, the kernel's table of this
// process's mounts, udev's label links and the block devices' folder); the
// environment variable TESSEL_MOUNT_TABLE, when set, names another mount
// table (used by end-to-end tests).
MountSources default_mount_sources();

// The entries of the table at `table_path` in their order; malformed lines
// are skipped, an unreadable table gives an empty list.
std::vector<MountEntry> read_mount_table(const std::string& table_path);

// Parses the text of a mount table (fstab format).
std::vector<MountEntry> parse_mount_table(const std::string& text);

struct Space {
  uint64_t total = 0;  // bytes
  uint64_t free = 0;   // bytes available to this user (reserved blocks left out)
};

// statvfs of `mount_point`; nullopt when it cannot be asked.
std::optional<Space> space_of(const std::string& mount_point);

// The volume label of the block device `source` (found among the links of
// `labels_dir`, with udev's \xNN escapes decoded); empty when it has none.
std::string volume_label(const std::string& source, const std::string& labels_dir);

// True when the block device `source` (or the disk it is a partition of)
// says it is removable.
bool is_removable_device(const std::string& source, const std::string& block_dir);

// True when `path` exists and is not a folder (a file bind-mounted over
// another, as containers do for /etc/hosts): such a mount is no drive.
bool is_non_folder(const std::string& path);

}  // namespace tessel::platform
