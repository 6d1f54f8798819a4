// Regular files opened for reading: checked before and after opening, so
// that nothing but a regular file is ever read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/read_file_posix.h"

namespace tessel::platform {

// Closes this object's descriptor before taking over the other's descriptor, size and version. The
// other is left at -1 so its destructor closes nothing. The self-check matters because closing
// first would otherwise close the very descriptor being taken.
ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    version_ = other.version_;
    other.fd_ = -1;
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) close(fd_);
}

// When `seen` is Regular, fstatat is skipped and O_NOFOLLOW makes a symlink at `path` fail to open
// instead of being followed. The fstat after opening is then the only kind check.
SysResult<int> open_regular(int dirfd, const char* path, Seen seen, struct stat& st) {
  // The kind is checked before the object is opened, so a FIFO or a device
  // is never opened at all; O_NONBLOCK keeps even a swap in between from
  // blocking, and fstat confirms what was opened.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (seen == Seen::Regular) {
    flags |= O_NOFOLLOW;
  } else {
    if (fstatat(dirfd, path, &st, 0) != 0) return fail(error_from_code(errno));
    if (S_ISDIR(st.st_mode)) return fail(error_from_code(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(error_with_text(kSpecialFileText));
  }
  int fd = ::openat(dirfd, path, flags);
  if (fd < 0) return fail(error_from_code(errno));
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  // The object opened can differ from the one fstatat saw if the path was swapped in between, so
  // the kind is checked again on the descriptor itself.
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return fail(S_ISDIR(st.st_mode) ? error_from_code(EISDIR) : error_with_text(kSpecialFileText));
  }
  return fd;
}

SysResult<ReadFile> ReadFile::open_at(NativeHandle dirfd, const char* path, Seen seen) {
  struct stat st;
  auto fd = open_regular(dirfd, path, seen, st);
  if (!fd) return fail(std::move(fd).error());
  // The version comes from the opened descriptor's mtime (seconds and nanoseconds) and inode, not
  // from the earlier fstatat.
  OpenedVersion version{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
                        static_cast<uint64_t>(st.st_ino)};
  return ReadFile(*fd, static_cast<uint64_t>(st.st_size), version);
}

SysResult<ReadFile> ReadFile::open(const std::string& path, Seen seen) {
  // An empty path is refused as ENOENT before any system call.
  if (path.empty()) return fail(error_from_code(ENOENT));
  return open_at(AT_FDCWD, path.c_str(), seen);
}

SysResult<ReadFile> ReadFile::open_child(const DirHandle& dir, const std::string& name, Seen seen) {
  return open_at(dir_fd(dir), name.c_str(), seen);
}

// Retries on EINTR only. A result of 0 means end of file.
SysResult<size_t> ReadFile::read(void* buffer, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return fail(error_from_code(errno));
  }
}

// pread leaves the descriptor's file offset alone, so this never disturbs the position that read()
// continues from.
SysResult<size_t> ReadFile::read_at(uint64_t offset, void* buffer, size_t n) const {
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return fail(error_from_code(errno));
  }
}

// Hands the descriptor to the caller, who must close it. The -1 left behind keeps the destructor
// from closing it.
NativeHandle ReadFile::release() { return std::exchange(fd_, -1); }

// Loops until `n` bytes are in or the file ends. For example, a 10-byte file with n = 16 returns
// 10. An error discards the count of bytes already read.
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
