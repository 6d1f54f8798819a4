// Folders read whole with getdents64 into a large block: no DIR stream (whose
// opening costs two fcntl calls per folder) and one system call per block of
// names. Sizes come from statx with the smallest mask the measure needs.

#include "platform/scan_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/listing_posix.h"

namespace tessel::platform {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

SysResult<ScanDir> ScanDir::wrap(int fd) {
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(error_from_code(err));
  }
  return ScanDir(fd, st.st_dev, st.st_ino);
}

SysResult<ScanDir> ScanDir::open(const std::string& path, FollowLinks follow) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  return wrap(::open(path.c_str(), kDirFlags | (follow == FollowLinks::No ? O_NOFOLLOW : 0)));
}

ScanDir::ScanDir(ScanDir&& other) noexcept : fd_(other.fd_), device_(other.device_), identity_(other.identity_) {
  other.fd_ = -1;
}

ScanDir& ScanDir::operator=(ScanDir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    device_ = other.device_;
    identity_ = other.identity_;
    other.fd_ = -1;
  }
  return *this;
}

ScanDir::~ScanDir() {
  if (fd_ >= 0) ::close(fd_);
}

SysResult<ScanDir> ScanDir::open_child(const char* name) const {
  return wrap(::openat(fd_, name, kDirFlags | O_NOFOLLOW));
}

SysResult<ScanDir> ScanDir::open_parent() const { return wrap(::openat(fd_, "..", kDirFlags)); }

bool ScanDir::read_children(ChildList& out) const {
  return read_listing(fd_, out.block_, [&out](std::string_view name, unsigned char d_type) {
    out.add(name, kind_of_dirent(d_type));
  });
}

SysResult<ChildSize> ScanDir::child_size(const char* name) const {
  struct statx st;
  if (statx(fd_, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &st) != 0) {
    return fail(error_from_code(errno));
  }
  ChildSize out;
  out.type = node_type_of_mode(st.stx_mode);
  out.size = st.stx_size;
  return out;
}

bool ScanDir::on_pseudo_filesystem() const {
  return handle_on_pseudo_filesystem(fd_);
}

}  // namespace tessel::platform
