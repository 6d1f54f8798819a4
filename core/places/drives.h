// Drives: the mounted file systems a user would call drives, with their
// kind, label and space. Listing them never fails: a drive that cannot be
// asked is listed with its mount folder's name (or, for "/", its kind's
// default label) and zero sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mounts.h"

namespace tessel {

// Field order is the order of the JSON record.
struct Drive {
  std::string path;   // the mount point
  std::string label;  // the volume label, else the mount folder's name, else the kind's default label
  std::string kind;   // "removable", "fixed", "network", "cd", "ram" or "unknown"
  uint64_t total = 0;
  uint64_t free = 0;  // available to this user
};

// The drives described by `sources`: real file systems only (no kernel
// pseudo file systems, no image file systems, nothing mounted on system
// folders such as /dev, /proc, /sys, /boot, /snap or /run other than
// /run/media), each mount point once (the mount on top wins), "/" first and
// then by mount point.
std::vector<Drive> list_drives(const platform::MountSources& sources);

// The kind of a mount, before any device is asked: "network", "cd", "ram",
// "removable" (mounted below /media or /run/media), or "" when only the
// device can tell between "removable" and "fixed".
std::string kind_by_mount(const platform::MountEntry& mount);

// The default label of a kind: "USB drive", "Network drive", "CD/DVD drive",
// else "Local Disk".
std::string default_label(const std::string& kind);

// False for mounts that are not drives: pseudo and image file systems and
// mounts on system folders.
bool is_drive_mount(const platform::MountEntry& mount);

}  // namespace tessel
