// Folder handles for walks. A folder is opened with openat relative to its
// parent; readdir's d_type gives each child's kind, so a walk reads
// attributes only of the entries it reports.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/analysis_fs.h"
#include "platform/posix/listing_posix.h"
#include "platform/posix/read_file_posix.h"

namespace tessel::platform {

namespace {

// Lists with getdents64 straight into a block of the handle's own: the
// C library's fdopendir would ask the system twice more per folder for what
// the walk already knows (the kind of the handle and its flags).
class PosixDirHandle final : public DirHandle {
 public:
  PosixDirHandle(int fd, uint64_t device, uint64_t identity) : fd_(fd), device_(device), identity_(identity) {}
  ~PosixDirHandle() override { close(fd_); }

  int fd() const { return fd_; }

  std::optional<ChildItem> next() override {
    for (;;) {
      if (const auto* d = listing_.next_in_block()) return ChildItem{std::string(d->d_name), kind_of_dirent(d->d_type)};
      // The end, or a listing that failed: the rest is skipped.
      if (done_ || listing_.fill(fd_) <= 0) {
        done_ = true;
        return std::nullopt;
      }
    }
  }

  SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) const override {
    struct stat st;
    int flags = follow == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0;
    if (fstatat(fd(), name.c_str(), &st, flags | AT_NO_AUTOMOUNT) != 0) return fail(error_from_code(errno));
    NodeInfo info;
    info.type = node_type_of_mode(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    info.modified = FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
    info.readonly = (st.st_mode & S_IWUSR) == 0;
    info.device = st.st_dev;
    return info;
  }

  uint64_t device() const override { return device_; }
  uint64_t identity() const override { return identity_; }
  bool on_pseudo_filesystem() const override {
    return handle_on_pseudo_filesystem(fd());
  }

 private:
  int fd_;
  uint64_t device_;
  uint64_t identity_;
  ListingCursor listing_;
  bool done_ = false;
};

SysResult<std::unique_ptr<DirHandle>> wrap_dir(int fd) {
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  // Every open asks for O_DIRECTORY: what opened is a folder.
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  return std::unique_ptr<DirHandle>(new PosixDirHandle(fd, st.st_dev, st.st_ino));
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

SysResult<std::unique_ptr<DirHandle>> DirHandle::open(const std::string& path, FollowLinks follow) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  return wrap_dir(::open(path.c_str(), kDirFlags | (follow == FollowLinks::No ? O_NOFOLLOW : 0)));
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_child(const DirHandle& parent, const std::string& name) {
  return wrap_dir(::openat(dir_fd(parent), name.c_str(), kDirFlags | O_NOFOLLOW));
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_parent(const DirHandle& child) {
  return wrap_dir(::openat(dir_fd(child), "..", kDirFlags));
}

int dir_fd(const DirHandle& dir) { return static_cast<const PosixDirHandle&>(dir).fd(); }

}  // namespace tessel::platform
