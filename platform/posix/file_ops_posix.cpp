// POSIX file changes. Renames use renameat2(RENAME_NOREPLACE) so that a
// target that appeared in the meantime is never replaced; tree removal walks
// by open folder handles with O_NOFOLLOW, so a link is never entered; file
// copies use copy_file_range (in-kernel, reflinks where the file system has
// them) and fall back to read/write where the kernel refuses it.

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/read_file.h"
#include "platform/file_ops.h"
#include "platform/posix/read_file_posix.h"
#include "platform/state_fs.h"

namespace tessel::platform {

namespace {

SysResult<Ok> status_of(int rc) {
  if (rc != 0) return fail(error_from_code(errno));
  return Ok{};
}

std::string parent_of(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// True when the open folder `child` is the root of another mount than the
// open folder `parent` is on: another file system (device), or a bind
// mount of a folder. Removal never enters it: the files there are not part
// of the folder being removed.
bool is_other_mount(int parent, int child) {
  struct stat p, c;
  if (fstat(parent, &p) != 0 || fstat(child, &c) != 0) return true;
  if (p.st_dev != c.st_dev) return true;
  struct statx x;
  if (statx(child, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &x) != 0) return false;
  return (x.stx_attributes_mask & x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Folder handles a removal keeps open at once; deeper than that, the
// oldest is closed and opened again as the ".." of the folder below it.
constexpr size_t kMaxRemoveOpen = 16;

// One folder on the way down of a removal: its listing (null while closed
// to keep within the bound), its identity, and its name in its parent.
struct Clearing {
  DIR* listing = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

// Removes everything inside the open folder `dir` (which it closes), at any
// depth, holding at most kMaxRemoveOpen folders open. Answers 0 or the
// error that stopped it.
int clear_folder(int dir) {
  std::vector<Clearing> stack;
  size_t open_count = 0;
  auto push = [&](int fd, std::string name) {
    struct stat st;
    DIR* d = fstat(fd, &st) == 0 ? fdopendir(fd) : nullptr;
    if (d == nullptr) {
      int err = errno;
      close(fd);
      return err;
    }
    if (open_count >= kMaxRemoveOpen) {
      for (auto& level : stack) {
        if (level.listing == nullptr) continue;
        closedir(level.listing);
        level.listing = nullptr;
        --open_count;
        break;
      }
    }
    stack.push_back(Clearing{d, st.st_dev, st.st_ino, std::move(name)});
    ++open_count;
    return 0;
  };
  auto close_all = [&] {
    for (auto& level : stack) {
      if (level.listing != nullptr) closedir(level.listing);
    }
  };
  if (int err = push(dir, std::string()); err != 0) return err;
  int result = 0;
  while (result == 0) {
    DIR* d = stack.back().listing;
    errno = 0;
    struct dirent* e = readdir(d);
    if (e == nullptr) {
      if (errno != 0) {
        result = errno;
        break;
      }
      if (stack.size() == 1) break;
      // Emptied: the folder goes from its parent, which is opened again
      // (and checked to be the same folder) if it was closed.
      Clearing done = std::move(stack.back());
      stack.pop_back();
      Clearing& parent = stack.back();
      if (parent.listing == nullptr) {
        int up = openat(dirfd(done.listing), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        DIR* again = up >= 0 && fstat(up, &st) == 0 && st.st_dev == parent.device && st.st_ino == parent.inode
                         ? fdopendir(up)
                         : nullptr;
        if (again == nullptr) {
          if (up >= 0) close(up);
          closedir(done.listing);
          result = ENOENT;  // moved away meanwhile: what is left of it stays
          break;
        }
        parent.listing = again;
        ++open_count;
      }
      closedir(done.listing);
      --open_count;
      if (unlinkat(dirfd(parent.listing), done.name.c_str(), AT_REMOVEDIR) != 0) result = errno;
      continue;
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if (unlinkat(dirfd(d), n, 0) == 0) continue;
    const int refused = errno;
    if (refused != EISDIR && refused != EPERM) {
      result = refused;
      break;
    }
    // A folder (unlink refuses it with EISDIR, or EPERM on some systems):
    // enter it without following a link, empty it, remove it.
    int child = openat(dirfd(d), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      // Not a folder after all: the refusal of the unlink is the answer.
      result = errno == ENOTDIR || errno == ELOOP ? refused : errno;
      break;
    }
    if (is_other_mount(dirfd(d), child)) {
      close(child);
      result = EBUSY;
      break;
    }
    result = push(child, n);
  }
  close_all();
  return result;
}

}  // namespace

SysResult<Ok> make_folder(const std::string& path) { return status_of(mkdir(path.c_str(), 0777)); }

SysResult<Ok> make_folders(const std::string& path) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  // Try the folder itself first; only a missing parent sends us up a level,
  // so the error reported is the one of the step that really failed.
  if (mkdir(path.c_str(), 0777) == 0) return Ok{};
  int err = errno;
  if (err == EEXIST || err == EROFS || err == EACCES) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Ok{};
    return fail(error_from_code(err));
  }
  if (err != ENOENT) return fail(error_from_code(err));
  std::string parent = parent_of(path);
  if (parent == path || parent == "." || parent == "/" || parent.empty()) return fail(error_from_code(err));
  auto up = make_folders(parent);
  if (!up) return up;
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(error_from_code(errno));
  return Ok{};
}

SysResult<Ok> create_new_file(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error_from_code(errno));
  close(fd);
  return Ok{};
}

SysResult<Ok> rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Ok{};
  if (errno != EINVAL && errno != ENOSYS) return fail(error_from_code(errno));
  // The file system cannot refuse to replace by itself: look first.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return fail(error_from_code(EEXIST));
  return status_of(rename(from.c_str(), to.c_str()));
}

uint64_t process_id() { return static_cast<uint64_t>(getpid()); }

SysResult<Ok> remove_empty_folder(const std::string& path) { return status_of(rmdir(path.c_str())); }

SysResult<Ok> remove_file(const std::string& path) { return status_of(unlink(path.c_str())); }

namespace {

// Removes the child `name` of the open folder `parent`: a folder with
// everything below it, anything else itself. A mount is never entered.
SysResult<Ok> remove_child_at(int parent, const char* name) {
  int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    // Not a folder (or a link to one): remove the object itself.
    if (errno == ENOTDIR || errno == ELOOP) return status_of(unlinkat(parent, name, 0));
    return fail(error_from_code(errno));
  }
  // A mounted drive itself is never emptied.
  if (is_other_mount(parent, dir)) {
    close(dir);
    return fail(error_from_code(EBUSY));
  }
  int err = clear_folder(dir);
  if (err != 0) return fail(error_from_code(err));
  return status_of(unlinkat(parent, name, AT_REMOVEDIR));
}

}  // namespace

SysResult<Ok> remove_tree(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return fail(error_from_code(EBUSY));
  std::string trimmed = path.substr(0, end + 1);
  size_t slash = trimmed.rfind('/');
  std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name == "." || name == "..") return fail(error_from_code(EINVAL));
  // The parent only names the item: it need not be readable.
  int parent = open(parent_of(trimmed).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return fail(error_from_code(errno));
  auto removed = remove_child_at(parent, name.c_str());
  close(parent);
  return removed;
}

SysResult<std::unique_ptr<DirHandle>> make_child_folder(const DirHandle& dir, const std::string& name) {
  if (mkdirat(dir_fd(dir), name.c_str(), 0777) != 0) return fail(error_from_code(errno));
  return DirHandle::open_child(dir, name);
}

SysResult<Ok> rename_child(const DirHandle& from, const std::string& from_name, const DirHandle& to,
                           const std::string& to_name) {
  int a = dir_fd(from), b = dir_fd(to);
  if (renameat2(a, from_name.c_str(), b, to_name.c_str(), RENAME_NOREPLACE) == 0) return Ok{};
  if (errno != EINVAL && errno != ENOSYS) return fail(error_from_code(errno));
  struct stat st;
  if (fstatat(b, to_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fail(error_from_code(EEXIST));
  return status_of(renameat(a, from_name.c_str(), b, to_name.c_str()));
}

SysResult<Ok> remove_child(const DirHandle& dir, const std::string& name) {
  return remove_child_at(dir_fd(dir), name.c_str());
}

SysResult<Ok> remove_empty_child(const DirHandle& dir, const std::string& name) {
  return status_of(unlinkat(dir_fd(dir), name.c_str(), AT_REMOVEDIR));
}

SysResult<Ok> copy_folder_attributes(const DirHandle& from, const DirHandle& to) {
  struct stat st;
  if (fstat(dir_fd(from), &st) != 0) return fail(error_from_code(errno));
  if (fchmod(dir_fd(to), st.st_mode & 01777) != 0) return fail(error_from_code(errno));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  return status_of(futimens(dir_fd(to), times));
}

FileCopier::FileCopier(NativeHandle in, NativeHandle out, NativeHandle dir, std::string to, std::string temp, uint32_t mode)
    : in_(in), out_(out), dir_(dir), to_(std::move(to)), temp_(std::move(temp)), mode_(mode) {}

FileCopier::~FileCopier() {
  discard();
  if (dir_ >= 0) close(dir_);
}

namespace {

// The path of the folder `dir` is open on, as the system names it now
// (empty when it can't be told, as for a folder deeper than the longest path).
std::string path_of_folder(int dir) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(dir);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The unfinished copy: a file without a name in the folder `dir` where the
// file system has them, else a new hidden name there. Answers the
// descriptor and the temporary name ("" for a file without one).
SysResult<std::pair<int, std::string>> open_unfinished(int dir) {
  // Readable too, so that a verified copy can be read back.
  int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return std::pair<int, std::string>(fd, std::string());
  // No such files here (EOPNOTSUPP, or EISDIR/EINVAL from older kernels
  // and file systems); a missing or refused folder fails as it is.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(error_from_code(errno));
  // Noted before the name is made, so that a killed process's copy is
  // found by the next start (no name is ever made without the note).
  const std::string folder = path_of_folder(dir);
  if (!folder.empty()) note_temporary_folder(folder);
  static std::atomic<uint64_t> counter{0};
  for (int attempt = 0;; ++attempt) {
    std::string temp = ".tessel-copy-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (!folder.empty()) mark_hidden(folder + "/" + temp);
      return std::pair<int, std::string>(fd, std::move(temp));
    }
    if (errno != EEXIST || attempt > 100) return fail(error_from_code(errno));
  }
}

// Gives the unfinished copy its final name in `dir`, never replacing anything.
int name_copy(int fd, int dir, const std::string& temp, const std::string& to) {
  if (temp.empty()) {
    // By the descriptor itself (allowed for our own O_TMPFILE files since
    // Linux 6.10, and to privileged callers before), else through /proc.
    if (linkat(fd, "", dir, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return errno;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), dir, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
  }
  if (renameat2(dir, temp.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st;
  if (fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(dir, temp.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

// Opens the copy of the open file `in` (described by `st`) in the folder
// `dir`, which the copier takes over.
FileCopier::CopyResult<std::pair<int, std::string>> start_copy(int in, const struct stat& st, int dir,
                                                               const std::string& to) {
  using Failure = FileCopier::Failure;
  // A big file's taken name is refused before a byte is copied; any name
  // taken meanwhile is refused when the copy is named.
  struct stat there;
  if (st.st_size >= (8 << 20) && fstatat(dir, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    return fail(Failure{FileCopier::Side::Target, error_from_code(EEXIST)});
  }
  auto out = open_unfinished(dir);
  if (!out) return fail(Failure{FileCopier::Side::Target, out.error()});
  if (st.st_size >= (8 << 20)) posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::move(*out);
}

}  // namespace

FileCopier::CopyResult<std::unique_ptr<FileCopier>> FileCopier::open_at(const DirHandle* from,
                                                                        const std::string& from_name,
                                                                        const DirHandle& to,
                                                                        const std::string& to_name) {
  struct stat st;
  auto opened = open_regular(from != nullptr ? dir_fd(*from) : AT_FDCWD, from_name.c_str(), Seen::Unknown, st);
  if (!opened) return fail(Failure{Side::Source, std::move(opened).error()});
  int in = *opened;
  int dir = fcntl(dir_fd(to), F_DUPFD_CLOEXEC, 0);
  if (dir < 0) {
    int err = errno;
    close(in);
    return fail(Failure{Side::Target, error_from_code(err)});
  }
  auto out = start_copy(in, st, dir, to_name);
  if (!out) {
    close(in);
    close(dir);
    return fail(std::move(out).error());
  }
  auto copier = std::unique_ptr<FileCopier>(
      new FileCopier(in, out->first, dir, to_name, std::move(out->second), st.st_mode & 01777));
  copier->size_ = static_cast<uint64_t>(st.st_size);
  copier->atime_ = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
  copier->mtime_ = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  return copier;
}

FileCopier::CopyResult<uint64_t> FileCopier::copy_block(uint64_t max) {
  while (kernel_copy_ && !tap_) {
    ssize_t n = copy_file_range(in_, nullptr, out_, nullptr, max, 0);
    if (n > 0) {
      copied_ += static_cast<uint64_t>(n);
      return static_cast<uint64_t>(n);
    }
    if (n == 0) {
      if (copied_ >= size_ && size_ > 0) return 0;
      // Short of the size the file had, or a file that says it is empty: a
      // file whose size the kernel does not know (as in /proc) may still
      // hold bytes. Plain reads settle it.
      kernel_copy_ = false;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
      kernel_copy_ = false;  // not between these two: read and write from here on
      break;
    }
    // A failure of the kernel copy does not say which side failed; the
    // target is by far the likelier (a full disk, a quota).
    return fail(Failure{errno == EIO ? Side::Source : Side::Target, error_from_code(errno)});
  }
  // One buffer per thread, made once: a tree of small files must not pay
  // for a fresh megabyte per file.
  constexpr size_t kBuffer = 1 << 20;
  thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
  char* buf = buffer.get();
  const size_t want = static_cast<size_t>(std::min<uint64_t>(max, kBuffer));
  ssize_t got;
  do {
    got = read(in_, buf, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(Failure{Side::Source, error_from_code(errno)});
  if (tap_ && got > 0) tap_(reinterpret_cast<const unsigned char*>(buf), static_cast<size_t>(got));
  size_t written = 0;
  while (written < static_cast<size_t>(got)) {
    ssize_t w = write(out_, buf + written, static_cast<size_t>(got) - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(Failure{Side::Target, error_from_code(errno)});
    }
    written += static_cast<size_t>(w);
  }
  copied_ += static_cast<uint64_t>(got);
  return static_cast<uint64_t>(got);
}

FileCopier::CopyResult<Ok> FileCopier::finish() {
  struct timespec times[2] = {{atime_.sec, atime_.nsec}, {mtime_.sec, mtime_.nsec}};
  futimens(out_, times);
  fchmod(out_, mode_);
  auto failed = [&](int err) -> CopyResult<Ok> {
    discard();
    return fail(Failure{Side::Target, error_from_code(err)});
  };
  if (int err = name_copy(out_, dir_, temp_, to_); err != 0) return failed(err);
  temp_.clear();
  struct stat made;
  bool known = fstat(out_, &made) == 0;
  if (back_ >= 0) close(back_);
  back_ = -1;
  close(in_);
  int rc = close(out_);
  int err = errno;
  in_ = out_ = -1;
  if (rc != 0 && err != EINTR) {
    // A write the file system delayed until now failed: the named copy is
    // incomplete, so it goes again (only if it is still ours).
    struct stat now;
    if (known && fstatat(dir_, to_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino) {
      unlinkat(dir_, to_.c_str(), 0);
    }
    return fail(Failure{Side::Target, error_from_code(err)});
  }
  return Ok{};
}

void FileCopier::discard() {
  if (back_ >= 0) close(back_);
  back_ = -1;
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  in_ = out_ = -1;
  if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
}

SysResult<Ok> flush_to_disk(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  int rc = fstat(fd, &st);
  if (rc == 0) {
    // A file: its bytes, then the folder entry that names it. A folder: the
    // whole file system, one call for everything written below it.
    rc = S_ISDIR(st.st_mode) ? syncfs(fd) : fsync(fd);
  }
  int err = errno;
  close(fd);
  if (rc != 0 && err != EINVAL) return fail(error_from_code(err));
  if (S_ISDIR(st.st_mode)) return Ok{};
  std::string parent = parent_of(path);
  int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(error_from_code(errno));
  rc = fsync(dir);
  err = errno;
  close(dir);
  if (rc != 0 && err != EINVAL) return fail(error_from_code(err));
  return Ok{};
}

SysResult<Ok> flush_child_to_disk(const DirHandle& dir, const std::string& name) {
  int fd = openat(dir_fd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  int rc = fstat(fd, &st);
  const bool folder = rc == 0 && S_ISDIR(st.st_mode);
  if (rc == 0) rc = folder ? syncfs(fd) : fsync(fd);
  int err = errno;
  close(fd);
  if (rc != 0 && err != EINVAL) return fail(error_from_code(err));
  if (folder) return Ok{};
  // The folder entry that names the file.
  if (fsync(dir_fd(dir)) != 0 && errno != EINVAL) return fail(error_from_code(errno));
  return Ok{};
}

}  // namespace tessel::platform
