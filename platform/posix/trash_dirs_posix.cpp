// The trash folders of the freedesktop.org Trash. Which trash an item goes
// to is decided by its mount (statx's mount id, so a bind mount counts as
// its own volume, exactly where rename() would refuse to cross).

#include "platform/posix/trash_dirs_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/fs.h"

namespace tessel::platform {

std::string sys_text(int code) { return error_from_code(code).text; }

// "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string home_trash() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  // No usable HOME: the home folder of the account.
  struct passwd pw, *found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && found->pw_dir[0] == '/') {
    return std::string(found->pw_dir) + "/.local/share/Trash";
  }
  return "/nonexistent/.local/share/Trash";
}

// Without AT_SYMLINK_NOFOLLOW, statx follows a final link. When no mount id is reported, the
// device number (major shifted above minor) is used as the key.
std::optional<uint64_t> mount_of(const std::string& path) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0) return std::nullopt;
  if (st.stx_mask & STATX_MNT_ID) return st.stx_mnt_id;
  return (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
}

// Walks upward while the parent is on the same mount; for /mnt/usb/docs with a volume mounted at
// /mnt/usb, the result is /mnt/usb.
std::string top_of(const std::string& dir) {
  auto key = mount_of(dir);
  std::string cur = dir;
  while (cur != "/") {
    std::string up = parent_of(cur);
    if (mount_of(up) != key) break;
    cur = up;
  }
  return cur;
}

Status<std::string> ensure_private_folder(const std::string& path) {
  // An existing folder is accepted, but lstat rejects a symlink or a file in its place.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(path + ": " + sys_text(errno));
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return fail(path + ": " + sys_text(errno));
  if (!S_ISDIR(st.st_mode)) return fail(path + " is not a usable trash folder");
  return Ok{};
}

bool is_sticky_folder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

Result<TrashDir, std::string> trash_for(const std::string& parent) {
  auto key = mount_of(parent);
  if (!key) return fail(parent + ": " + sys_text(errno));
  std::string home = home_trash();
  // The home trash is preferred, and used only when it sits on the same mount as the item so that
  // a rename can reach it.
  if (make_folders(parent_of(home)) && ensure_private_folder(home)) {
    if (mount_of(home) == key) return TrashDir{home, "/", false};
  }
  std::string top = top_of(parent);
  std::string uid = std::to_string(getuid());
  std::string shared = join(top, ".Trash");
  // A sticky $top/.Trash gives $top/.Trash/UID; otherwise $top/.Trash-UID is used. Paths stored in
  // either are relative to top.
  TrashDir dir{is_sticky_folder(shared) ? join(shared, uid) : join(top, ".Trash-" + uid), top, true};
  auto made = ensure_private_folder(dir.path);
  if (!made) return fail("this file system has no usable trash folder (" + made.error() + ")");
  struct stat st;
  // A folder that already exists must belong to us and be on the item's mount, or the item is not
  // trashed there.
  if (lstat(dir.path.c_str(), &st) != 0 || st.st_uid != getuid()) {
    return fail("this file system has no usable trash folder (" + dir.path + " belongs to someone else)");
  }
  if (mount_of(dir.path) != key) return fail("this file system has no usable trash folder");
  return dir;
}

// Trailing slashes are ignored: "/a/b//" gives "b", while "/" gives "".
std::string last_name(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t slash = path.rfind('/', end - 1);
  return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace tessel::platform
