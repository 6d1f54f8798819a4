// Folder handles for walks and regular-file reads. A folder is opened with
// openat relative to its parent; readdir's d_type gives each child's kind,
// so a walk reads attributes only of the entries it reports.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/analysis_fs.h"

namespace tessel::platform {

namespace {

ChildKind kind_of(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return ChildKind::File;
    case DT_DIR: return ChildKind::Folder;
    case DT_LNK: return ChildKind::Link;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: return ChildKind::Special;
    default: return ChildKind::Unknown;
  }
}

class PosixDirHandle final : public DirHandle {
 public:
  PosixDirHandle(DIR* dir, uint64_t device) : dir_(dir), device_(device) {}
  ~PosixDirHandle() override { closedir(dir_); }

  int fd() const { return dirfd(dir_); }

  std::optional<ChildItem> next() override {
    for (;;) {
      struct dirent* d = readdir(dir_);
      if (d == nullptr) return std::nullopt;
      const char* n = d->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      return ChildItem{std::string(n), kind_of(d->d_type)};
    }
  }

  SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) const override {
    struct stat st;
    int flags = follow == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0;
    if (fstatat(fd(), name.c_str(), &st, flags | AT_NO_AUTOMOUNT) != 0) return fail(error_from_code(errno));
    NodeInfo info;
    switch (st.st_mode & S_IFMT) {
      case S_IFREG: info.type = NodeType::File; break;
      case S_IFDIR: info.type = NodeType::Folder; break;
      case S_IFLNK: info.type = NodeType::Link; break;
      default: info.type = NodeType::Other; break;
    }
    info.size = static_cast<uint64_t>(st.st_size);
    info.modified = FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
    info.readonly = (st.st_mode & S_IWUSR) == 0;
    info.device = st.st_dev;
    return info;
  }

  uint64_t device() const override { return device_; }
  bool on_pseudo_filesystem() const override {
    // statfs of the folder's own path would resolve it again; /proc/self/fd
    // names the open handle itself.
    return is_pseudo_filesystem("/proc/self/fd/" + std::to_string(fd()));
  }

 private:
  DIR* dir_;
  uint64_t device_;
};

SysResult<std::unique_ptr<DirHandle>> wrap_dir(int fd) {
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  return std::unique_ptr<DirHandle>(new PosixDirHandle(dir, st.st_dev));
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

SysResult<std::unique_ptr<DirHandle>> DirHandle::open(const std::string& path, FollowLinks follow) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  return wrap_dir(::open(path.c_str(), kDirFlags | (follow == FollowLinks::No ? O_NOFOLLOW : 0)));
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_child(const DirHandle& parent, const std::string& name) {
  const auto& p = static_cast<const PosixDirHandle&>(parent);
  return wrap_dir(::openat(p.fd(), name.c_str(), kDirFlags | O_NOFOLLOW));
}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) close(fd_);
}

SysResult<ReadFile> ReadFile::open_at(int dirfd, const char* path, Seen seen) {
  // The kind is checked before the object is opened, so a FIFO or a device
  // is never opened at all; O_NONBLOCK keeps even a swap in between from
  // blocking, and fstat confirms what was opened.
  struct stat st;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (seen == Seen::Regular) {
    flags |= O_NOFOLLOW;
  } else {
    if (fstatat(dirfd, path, &st, 0) != 0) return fail(error_from_code(errno));
    if (S_ISDIR(st.st_mode)) return fail(error_from_code(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(error_with_text("not a regular file"));
  }
  int fd = ::openat(dirfd, path, flags);
  if (fd < 0) return fail(error_from_code(errno));
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(error_with_text("not a regular file"));
  }
  return ReadFile(fd, static_cast<uint64_t>(st.st_size));
}

SysResult<ReadFile> ReadFile::open(const std::string& path, Seen seen) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  return open_at(AT_FDCWD, path.c_str(), seen);
}

SysResult<ReadFile> ReadFile::open_child(const DirHandle& dir, const std::string& name, Seen seen) {
  return open_at(static_cast<const PosixDirHandle&>(dir).fd(), name.c_str(), seen);
}

SysResult<size_t> ReadFile::read(void* buffer, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return fail(error_from_code(errno));
  }
}

SysResult<size_t> ReadFile::read_full(void* buffer, size_t n) {
  size_t total = 0;
  auto* p = static_cast<char*>(buffer);
  while (total < n) {
    auto got = read(p + total, n - total);
    if (!got) return fail(std::move(got).error());
    if (*got == 0) break;
    total += *got;
  }
  return total;
}

}  // namespace tessel::platform
