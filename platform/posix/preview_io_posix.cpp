// Content reads with pread on a descriptor checked with fstat, and the
// replace-by-rename save used by the text editor.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/archive_fs.h"
#include "platform/posix/read_file_posix.h"
#include "platform/preview_io.h"

namespace tessel::platform {

namespace {

bool is_special(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

ContentError open_error(SysError e) { return ContentError{IoStage::Open, std::move(e)}; }
ContentError read_error(SysError e) { return ContentError{IoStage::Read, std::move(e)}; }

// Opens a regular file for reading (read_file.h); a folder fails at the
// read stage, as reading it would.
Result<int, ContentError> open_checked(const std::string& path, struct stat& st) {
  if (path.empty()) return fail(open_error(error_from_code(ENOENT)));
  auto fd = open_regular(AT_FDCWD, path.c_str(), Seen::Unknown, st);
  if (!fd) {
    SysError e = std::move(fd).error();
    if (e.code == EISDIR) return fail(read_error(std::move(e)));
    return fail(open_error(std::move(e)));
  }
  return *fd;
}

bool write_all(int fd, const std::string& bytes, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

SysResult<Ok> write_in_place(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return fail(error_from_code(errno));
  struct stat st;
  if (fstat(fd, &st) == 0 && is_special(st.st_mode)) {
    close(fd);
    return fail(error_with_text(kSpecialFileText));
  }
  // Reserve the new length first: on a full disk we fail here, before a
  // single byte of the old content is overwritten.
  if (!bytes.empty() && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  if (!write_all(fd, bytes, 0) || ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  if (close(fd) != 0 && errno != EINTR) return fail(error_from_code(errno));
  return Ok{};
}

enum class TempOutcome { Done, UseInPlace };

// Writes `bytes` to a new file beside `path` and renames it over `path`.
// `old` is the file being replaced, or null when there is none.
SysResult<TempOutcome> write_by_rename(const std::string& path, const std::string& bytes, const struct stat* old) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = unused_name(folder, ".tessel-save-", "");
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return TempOutcome::UseInPlace;
    return fail(error_from_code(errno));
  }
  auto abandon = [&](int err) -> SysResult<TempOutcome> {
    close(fd);
    unlink(temp.c_str());
    return fail(error_from_code(err));
  };
  if (old) {
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) && fchown(fd, old->st_uid, old->st_gid) != 0) {
      // We may write the file but not give a new one its owner: keep the
      // file itself and rewrite it in place.
      close(fd);
      unlink(temp.c_str());
      return TempOutcome::UseInPlace;
    }
    if (fchmod(fd, old->st_mode & 07777) != 0) return abandon(errno);
  }
  if (!write_all(fd, bytes, 0)) return abandon(errno);
  if (fsync(fd) != 0 && errno != EINVAL) return abandon(errno);
  if (close(fd) != 0 && errno != EINTR) {
    int err = errno;
    unlink(temp.c_str());
    return fail(error_from_code(err));
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return fail(error_from_code(err));
  }
  return TempOutcome::Done;
}

}  // namespace

Result<FileBytes, ContentError> read_file_range(const std::string& path, uint64_t offset, uint64_t max) {
  struct stat st;
  auto opened = open_checked(path, st);
  if (!opened) return fail(std::move(opened).error());
  int fd = *opened;
  FileBytes out;
  out.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  uint64_t left = out.size > offset ? out.size - offset : 0;
  // Read straight into the buffer, sized once for what the file holds; a
  // file that grew meanwhile is read on, up to `max`.
  size_t expected = static_cast<size_t>(std::min(max, left));
  out.bytes.resize(expected);
  size_t got = 0;
  bool at_end = false;
  auto read_at = [&](char* into, size_t want) -> ssize_t {
    for (;;) {
      uint64_t at = offset + got;
      if (at > static_cast<uint64_t>(INT64_MAX)) return 0;  // no file reaches this far
      ssize_t n = pread(fd, into, want, static_cast<off_t>(at));
      if (n >= 0 || errno != EINTR) return n;
    }
  };
  while (got < expected) {
    ssize_t n = read_at(out.bytes.data() + got, expected - got);
    if (n < 0) {
      int err = errno;
      close(fd);
      return fail(read_error(error_from_code(err)));
    }
    if (n == 0) {
      at_end = true;
      break;
    }
    got += static_cast<size_t>(n);
  }
  out.bytes.resize(got);
  char buf[65536];
  while (!at_end && got < max) {
    ssize_t n = read_at(buf, static_cast<size_t>(std::min<uint64_t>(sizeof buf, max - got)));
    if (n < 0) {
      int err = errno;
      close(fd);
      return fail(read_error(error_from_code(err)));
    }
    if (n == 0) break;
    out.bytes.append(buf, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  close(fd);
  return out;
}

SysResult<Ok> replace_file_contents(const std::string& path, const std::string& bytes) {
  if (path.empty()) return fail(error_from_code(ENOENT));
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(error_from_code(errno));
    auto made = write_by_rename(path, bytes, nullptr);
    if (!made) return fail(made.error());
    if (*made == TempOutcome::Done) return Ok{};
    return write_in_place(path, bytes);
  }
  if (S_ISDIR(st.st_mode)) return fail(error_from_code(EISDIR));
  if (is_special(st.st_mode)) return fail(error_with_text(kSpecialFileText));
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    auto made = write_by_rename(path, bytes, &st);
    if (!made) return fail(made.error());
    if (*made == TempOutcome::Done) return Ok{};
  }
  return write_in_place(path, bytes);
}

Result<int, ContentError> open_read_descriptor(const std::string& path) {
  struct stat st;
  return open_checked(path, st);
}

void close_descriptor(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace tessel::platform
