// The Trash client on POSIX: trashing renames the item into the trash of
// its own mount, never copies, so trashing cannot lose or half-move anything.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/file_ops.h"
#include "platform/posix/read_file_posix.h"
#include "platform/posix/trash_dirs_posix.h"
#include "platform/posix/trash_info_posix.h"
#include "platform/trash.h"

namespace tessel::platform {

namespace {

// Cuts to `max` bytes and steps back over UTF-8 continuation bytes (10xxxxxx), so no character is
// split: "aéb" with max 2 gives "a".
std::string shorten(const std::string& name, size_t max) {
  if (name.size() <= max) return name;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// Writes info/<cand>.trashinfo exclusively; EEXIST means "try another name".
int write_info(const std::string& file, const std::string& text) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      unlink(file.c_str());
      // EEXIST from write or close is turned into EIO, so the caller does not mistake it for a
      // taken name and try another.
      return err == EEXIST ? EIO : err;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    int err = errno;
    unlink(file.c_str());
    return err == EEXIST ? EIO : err;
  }
  return 0;
}

}  // namespace

namespace {

// Moves the child `name` of the open folder `folder_fd`, whose real path is
// `parent`, to the trash of its file system.
Status<std::string> trash_child(int folder_fd, const std::string& parent, const std::string& name);

}  // namespace

Status<std::string> move_to_trash(const std::string& path) {
  std::string name = last_name(path);
  // The path "/" gives an empty last name and is refused here.
  if (name.empty() || name == "." || name == ".." || name == "/") return fail(std::string("this item can't be trashed"));
  // The item itself, never what a link points to: no trailing separators.
  const std::string trimmed = path.substr(0, path.find_last_not_of('/') + 1);
  struct stat own;
  if (lstat(trimmed.c_str(), &own) != 0) return fail(sys_text(errno));
  // Only the parent folder is resolved, so the item keeps its own name even if it is a link.
  char* real = realpath(parent_of(trimmed).c_str(), nullptr);
  if (real == nullptr) return fail(sys_text(errno));
  std::string parent = real;
  free(real);
  int folder = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return fail(sys_text(errno));
  auto done = trash_child(folder, parent, name);
  close(folder);
  return done;
}

Status<std::string> move_to_trash(const DirHandle& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return fail(std::string("this item can't be trashed"));
  }
  // The folder's real path as the system knows the open handle: where the
  // item is restored to.
  std::string self = "/proc/self/fd/" + std::to_string(dir_fd(folder));
  char real[PATH_MAX];
  // readlink does not add a terminating zero, and a result that fills the whole buffer may have
  // been cut short.
  ssize_t n = readlink(self.c_str(), real, sizeof real);
  if (n < 0) return fail(sys_text(errno));
  if (static_cast<size_t>(n) >= sizeof real) return fail(sys_text(ENAMETOOLONG));
  return trash_child(dir_fd(folder), std::string(real, static_cast<size_t>(n)), name);
}

namespace {

Status<std::string> trash_child(int folder_fd, const std::string& parent, const std::string& name) {
  struct stat own;
  // AT_SYMLINK_NOFOLLOW checks that the entry exists without following it if it is a link.
  if (fstatat(folder_fd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return fail(sys_text(errno));
  std::string former = join(parent, name);

  auto dir = trash_for(parent);
  if (!dir) return fail(std::move(dir).error());
  std::string info_dir = dir->path + "/info", files_dir = dir->path + "/files";
  if (auto ok = ensure_private_folder(info_dir); !ok) return ok;
  if (auto ok = ensure_private_folder(files_dir); !ok) return ok;

  std::string field = former;
  // For a volume trash the path is stored relative to top: with top "/mnt/usb",
  // "/mnt/usb/docs/a.txt" is stored as "docs/a.txt".
  if (dir->relative) field = dir->top == "/" ? former.substr(1) : former.substr(dir->top.size() + 1);
  std::string text = format_trashinfo(field, std::time(nullptr));

  long name_max = pathconf(info_dir.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = 255;
  // With the usual 255 limit the base is 237 bytes, which leaves room for "_99999" and
  // ".trashinfo".
  std::string base = shorten(name, static_cast<size_t>(name_max) - kInfoSuffix.size() - 8);
  // Candidates are base, base_2, base_3 and so on. Writing the info file with O_EXCL claims the
  // name before the item is moved.
  for (unsigned n = 1; n < 100000; ++n) {
    std::string cand = n == 1 ? base : base + "_" + std::to_string(n);
    std::string info = info_dir + "/" + cand + std::string(kInfoSuffix);
    int err = write_info(info, text);
    if (err == EEXIST) continue;
    if (err != 0) return fail(info + ": " + sys_text(err));
    std::string files = files_dir + "/" + cand;
    // RENAME_NOREPLACE never overwrites an entry in files/; the move stays on one file system
    // because the trash is on the item's mount.
    if (renameat2(folder_fd, name.c_str(), AT_FDCWD, files.c_str(), RENAME_NOREPLACE) == 0) return Ok{};
    err = errno;
    if (err == EINVAL || err == ENOSYS) {
      // The file system cannot refuse to replace by itself: look first.
      struct stat taken;
      if (lstat(files.c_str(), &taken) == 0) {
        err = EEXIST;
      } else if (renameat(folder_fd, name.c_str(), AT_FDCWD, files.c_str()) == 0) {
        return Ok{};
      } else {
        err = errno;
      }
    }
    // The claimed info file is removed whenever the move fails, so no info file is left without an
    // item.
    unlink(info.c_str());
    if (err == EEXIST) continue;  // a stray entry in files/
    return fail(sys_text(err));
  }
  return fail(std::string("the trash has no free name for this item"));
}

}  // namespace

namespace {

// Mount points from /proc/self/mounts (octal escapes undone).
std::vector<std::string> mount_points() {
  std::vector<std::string> out;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dev, dir;
    if (!(fields >> dev >> dir)) continue;
    std::string real;
    for (size_t i = 0; i < dir.size(); ++i) {
      auto octal = [&](size_t k) { return dir[k] >= '0' && dir[k] <= '7'; };
      // Backslash and three octal digits give one byte: "\040" is 4*8 = 32, a space, so
      // "/mnt/my\040disk" becomes "/mnt/my disk".
      if (dir[i] == '\\' && i + 3 < dir.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        real.push_back(static_cast<char>((dir[i + 1] - '0') * 64 + (dir[i + 2] - '0') * 8 + (dir[i + 3] - '0')));
        i += 3;
      } else {
        real.push_back(dir[i]);
      }
    }
    out.push_back(real);
  }
  return out;
}

// order_sec and order_nsec hold the info file's modification time, which sets the listing order.
struct Listed {
  TrashItem item;
  int64_t order_sec = 0, order_nsec = 0;
};

// Reads one trash folder; a missing one holds nothing.
Status<std::string> read_trash(const TrashDir& dir, std::vector<TrashItem>& out) {
  std::string info_dir = dir.path + "/info";
  int fd = open(info_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Ok{};
    return fail(info_dir + ": " + sys_text(errno));
  }
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return fail(info_dir + ": " + sys_text(errno));
  }
  std::vector<Listed> items;
  while (struct dirent* e = readdir(d)) {
    std::string file = e->d_name;
    if (file.size() <= kInfoSuffix.size() || file.compare(file.size() - kInfoSuffix.size(), kInfoSuffix.size(), kInfoSuffix) != 0) continue;
    std::string stored = file.substr(0, file.size() - kInfoSuffix.size());
    struct stat trashed, info_st;
    // Entries are listed only when the files/ counterpart exists; an info file alone is skipped.
    if (lstat((dir.path + "/files/" + stored).c_str(), &trashed) != 0) continue;  // only the info is left
    // Info files over 1 MiB are skipped without being read.
    if (fstatat(fd, file.c_str(), &info_st, 0) != 0 || info_st.st_size > (1 << 20)) continue;
    std::ifstream in(info_dir + "/" + file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto info = parse_trashinfo(text);
    if (!info) continue;
    // A relative Path is joined to the trash's top folder; trailing slashes are then trimmed so
    // that last_name and parent_of split it correctly.
    std::string former = info->path[0] == '/' ? info->path : join(dir.top, info->path);
    while (former.size() > 1 && former.back() == '/') former.pop_back();
    Listed l;
    // The id is the info file's full path; stored_path and restore_from_trash derive the stored
    // item from it.
    l.item.id = info_dir + "/" + file;
    l.item.name = last_name(former);
    l.item.folder = parent_of(former);
    l.item.deleted = info->deleted;
    l.item.is_dir = S_ISDIR(trashed.st_mode);
    l.order_sec = info_st.st_mtim.tv_sec;
    l.order_nsec = info_st.st_mtim.tv_nsec;
    items.push_back(std::move(l));
  }
  closedir(d);
  // Oldest info file first; stable_sort keeps directory order when two times are equal.
  std::stable_sort(items.begin(), items.end(), [](const Listed& a, const Listed& b) {
    return std::tie(a.order_sec, a.order_nsec) < std::tie(b.order_sec, b.order_nsec);
  });
  for (auto& l : items) out.push_back(std::move(l.item));
  return Ok{};
}

}  // namespace

Result<std::vector<TrashItem>, std::string> list_trash() {
  std::vector<TrashItem> out;
  // (device, inode) pairs make sure the same trash folder, reached by two paths or mounts, is read
  // only once.
  std::set<std::pair<dev_t, ino_t>> seen;
  auto visit = [&](const TrashDir& dir, bool must_read) -> Status<std::string> {
    struct stat st;
    if (stat(dir.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Ok{};
    if (!seen.insert({st.st_dev, st.st_ino}).second) return Ok{};
    auto read = read_trash(dir, out);
    // Only the home trash, where must_read is true, turns a read failure into an error; volume
    // trashes that cannot be read are skipped.
    if (!read && must_read) return read;
    return Ok{};
  };
  std::string home = home_trash();
  char* real = realpath(parent_of(home).c_str(), nullptr);
  std::string home_top = real != nullptr ? top_of(real) : "/";
  free(real);
  if (auto ok = visit({home, home_top, false}, true); !ok) return fail(std::move(ok).error());
  std::string uid = std::to_string(getuid());
  for (const auto& top : mount_points()) {
    std::string shared = join(top, ".Trash");
    if (is_sticky_folder(shared)) (void)visit({join(shared, uid), top, true}, false);
    (void)visit({join(top, ".Trash-" + uid), top, true}, false);
  }
  return out;
}

namespace {

// Where a listed item's file or folder is kept: files/NAME beside info/.
std::string stored_path(const TrashItem& item) {
  std::string stored = last_name(item.id);
  stored.resize(stored.size() - std::min(stored.size(), kInfoSuffix.size()));
  // ".../info/x.trashinfo" gives ".../files/x".
  return join(parent_of(parent_of(item.id)), "files/" + stored);
}

}  // namespace

// Removes each stored item and then its info file, treating a missing one as already gone. The
// first failure stops the loop; items handled before it stay deleted.
Status<std::string> delete_from_trash(const std::vector<TrashItem>& items) {
  for (const auto& item : items) {
    std::string stored = stored_path(item);
    struct stat st;
    if (lstat(stored.c_str(), &st) == 0) {
      auto removed = S_ISDIR(st.st_mode) ? remove_tree(stored) : remove_file(stored);
      if (!removed) return fail(item.name + ": " + removed.error().text);
    } else if (errno != ENOENT) {
      return fail(item.name + ": " + sys_text(errno));
    }
    if (unlink(item.id.c_str()) != 0 && errno != ENOENT) return fail(item.name + ": " + sys_text(errno));
  }
  return Ok{};
}

Status<std::string> restore_from_trash(const std::vector<TrashItem>& items) {
  std::set<std::string> targets;
  struct Move {
    std::string from, to, info;
  };
  std::vector<Move> moves;
  // Every item is checked before anything moves: the stored item must exist, the target must be
  // free, and no two items may share a target.
  for (const auto& item : items) {
    std::string info_dir = parent_of(item.id);
    std::string stored = last_name(item.id);
    stored.resize(stored.size() - std::min(stored.size(), kInfoSuffix.size()));
    Move m{join(parent_of(info_dir), "files/" + stored), join(item.folder, item.name), item.id};
    struct stat st;
    if (lstat(m.from.c_str(), &st) != 0) return fail(item.name + " is no longer in the trash");
    if (lstat(m.to.c_str(), &st) == 0) return fail("there is already an item at " + m.to);
    if (!targets.insert(m.to).second) return fail("two items would go back to " + m.to);
    moves.push_back(std::move(m));
  }
  for (const auto& m : moves) {
    (void)make_folders(parent_of(m.to));
    auto moved = rename_no_replace(m.from, m.to);
    if (!moved) return fail(m.to + ": " + moved.error().text);
    // The info file is removed only after the item is back in place. A failed move stops the loop,
    // and items moved before it stay restored.
    unlink(m.info.c_str());
  }
  return Ok{};
}

}  // namespace tessel::platform
