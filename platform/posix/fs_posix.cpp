// POSIX file-system access: errors, and statx by path or relative to an
// open folder. std::filesystem is avoided on the listing path: its iterator
// with status calls was measured at about twice the cost of readdir + statx.

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fs.h"
#include "platform/posix/listing_posix.h"
#include "platform/posix/read_file_posix.h"

namespace tessel::platform {

// Maps an errno value to an ErrorKind while keeping the raw code, so EACCES and EPERM both become
// PermissionDenied and any code not listed, such as ENOTDIR, becomes Other.
SysError error_from_code(int code) {
  SysError e;
  e.code = code;
  switch (code) {
    case ENOENT: e.kind = ErrorKind::NotFound; break;
    case EACCES:
    case EPERM: e.kind = ErrorKind::PermissionDenied; break;
    case EEXIST: e.kind = ErrorKind::AlreadyExists; break;
    default: e.kind = ErrorKind::Other; break;
  }
  char buf[256];
  // The GNU strerror_r returns the message, which may not be `buf`.
  e.text = strerror_r(code, buf, sizeof buf);
  return e;
}

// Builds an error that carries only a message; code and kind stay at whatever SysError's defaults
// are.
SysError error_with_text(std::string text) {
  SysError e;
  e.text = std::move(text);
  return e;
}

bool is_separator(char c) { return c == '/'; }

// An empty path is never absolute, and "a/b" is relative because only a leading '/' counts.
bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

namespace {

FileTime to_file_time(const struct statx_timestamp& t, bool known) {
  return FileTime{t.tv_sec, t.tv_nsec, known};
}

NodeInfo to_node_info(const struct statx& st) {
  NodeInfo info;
  info.type = node_type_of_mode(st.stx_mode);
  info.size = st.stx_size;
  // Each time's known flag comes from stx_mask, so a file system that does not report birth time
  // leaves STATX_BTIME clear and created is marked unknown.
  info.modified = to_file_time(st.stx_mtime, (st.stx_mask & STATX_MTIME) != 0);
  info.created = to_file_time(st.stx_btime, (st.stx_mask & STATX_BTIME) != 0);
  // Readonly looks only at the owner's write bit, not at whether this process could actually
  // write.
  info.readonly = (st.stx_mode & S_IWUSR) == 0;
  // Packs major into the high 32 bits and minor into the low 32, so major 8, minor 1 gives
  // 0x800000001.
  info.device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  info.inode = st.stx_ino;
  info.changed = to_file_time(st.stx_ctime, (st.stx_mask & STATX_CTIME) != 0);
  // Set only when the kernel both supports the mount-root attribute (stx_attributes_mask) and
  // reports it set.
  info.mount_root = (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return info;
}

}  // namespace

SysResult<NodeInfo> statx_at(int dirfd, const char* path, FollowLinks follow, unsigned mask, int sync) {
  struct statx st;
  // AT_NO_AUTOMOUNT keeps statx from triggering an automount of the last component, and the
  // caller's sync flag is ORed in unchanged.
  int flags = AT_NO_AUTOMOUNT | sync | (follow == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0);
  if (statx(dirfd, path, flags, mask, &st) != 0) {
    // errno is read right after the failing call, before anything else can overwrite it.
    return fail(error_from_code(errno));
  }
  return to_node_info(st);
}

// If statfs fails the answer is false, so a path that cannot be examined is treated as an ordinary
// file system.
bool is_pseudo_filesystem(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case HUGETLBFS_MAGIC:
    case 0x19800202UL:  // mqueue
    case NSFS_MAGIC:
    case 0x42494e4dUL:  // binfmt_misc
    case 0x0187UL:      // autofs
    case 0x65735543UL:  // fusectl
    case 0x62656570UL:  // configfs
      return true;
    default:
      return false;
  }
}

SysResult<NodeInfo> node_info(const std::string& path, FollowLinks follow) {
  // An empty path is reported as NotFound without making any system call.
  if (path.empty()) return fail(error_from_code(ENOENT));
  // AT_FDCWD resolves a relative path against the current working directory, with the default mask
  // kAllFacts and stat-like syncing.
  return statx_at(AT_FDCWD, path.c_str(), follow);
}

}  // namespace tessel::platform
