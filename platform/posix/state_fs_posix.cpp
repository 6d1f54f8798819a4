/*
 * Keeps the program's state on disk under the per-user state folder. It makes files durable (fsync
 * of the file and then of its folder, with files created exclusively and renamed into place),
 * takes a whole-file lock with flock, and reads records only after checking that they are regular
 * files owned by the current user and not writable by others. Processes are identified by pid
 * together with the start time from /proc/PID/stat, so a reused pid does not look like the same
 * process. Temporary folders are logged to a per-process journal named after that identity.
 */
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel::platform {

namespace {

// Loops until every byte is written: a short write moves on from where it stopped, and EINTR
// retries.
SysResult<Ok> write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(error_from_code(errno));
    }
    done += static_cast<size_t>(n);
  }
  return Ok{};
}

// The start time of process `pid` in clock ticks (field 22 of its stat
// line, counted after the command name, which may hold spaces).
std::optional<uint64_t> start_time(uint64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name sits in parentheses and can itself hold ')' or spaces, so the parse starts
  // after the last ')'.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // The first token after ')' is field 3, so this loop reads twenty tokens; after it ends, `field`
  // holds field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(rest >> field)) return std::nullopt;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

// XDG_STATE_HOME is used only when absolute; otherwise HOME is used, and "/" when HOME is unset or
// empty, which gives "//.local/state/tessel".
std::string state_folder() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/tessel";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/state/tessel";
}

ProcessIdentity this_process() {
  uint64_t pid = static_cast<uint64_t>(getpid());
  // The start time is 0 when /proc cannot be read for this process.
  return ProcessIdentity{pid, start_time(pid).value_or(0)};
}

bool process_running(const ProcessIdentity& process) {
  auto start = start_time(process.pid);
  // Both the pid and the start time must match, so a pid reused by a later process counts as not
  // running.
  return start && *start == process.start;
}

bool pid_in_use(uint64_t pid) { return start_time(pid).has_value(); }

// Only makes a new file, because O_EXCL fails if the path exists; replace_durable is the way to
// move it over an existing one.
SysResult<Ok> write_durable(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  // A path such as "/a" gives "/" as its folder. mkdir makes one level; ENOENT means a higher
  // level is missing, so the whole chain is made and the last folder is set to 0700.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (errno != ENOENT) return fail(error_from_code(errno));
    if (auto made = make_folders(folder); !made) return made;
    chmod(folder.c_str(), 0700);
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(error_from_code(errno));
  auto written = write_all(fd, bytes);
  // The contents are synced before the folder, so a name that survives a crash points at complete
  // data.
  if (written && fsync(fd) != 0) written = fail(error_from_code(errno));
  close(fd);
  if (!written) {
    // A failed write or sync removes the file, so no partial file is left at the path.
    unlink(path.c_str());
    return written;
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // Syncing the folder makes the new name itself survive a crash; failures here are ignored.
    fsync(dir);
    close(dir);
  }
  return Ok{};
}

SysResult<Ok> replace_durable(const std::string& from, const std::string& to) {
  // rename replaces `to` atomically, and the folder sync afterwards makes the new name persist.
  if (rename(from.c_str(), to.c_str()) != 0) return fail(error_from_code(errno));
  size_t slash = to.rfind('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : to.substr(0, slash);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Ok{};
}

// The lock is held for as long as the returned StateLock keeps the descriptor open. O_NOFOLLOW
// refuses a symlink in place of the lock file.
SysResult<StateLock> StateLock::take(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    if (auto made = make_folders(folder); !made) return fail(made.error());
    chmod(folder.c_str(), 0700);
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return fail(error_from_code(errno));
  // flock blocks until every other holder releases. A signal retries; any other error closes the
  // descriptor and fails.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    close(fd);
    return fail(error_from_code(err));
  }
  return StateLock(fd);
}

StateLock::~StateLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

SysResult<Ok> append_durable(const std::string& path, const std::string& bytes) {
  // There is no O_CREAT, so the file must already exist; fdatasync makes the appended bytes
  // durable.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return fail(error_from_code(errno));
  auto written = write_all(fd, bytes);
  if (written && fdatasync(fd) != 0) written = fail(error_from_code(errno));
  close(fd);
  return written;
}

SysResult<std::string> read_small_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(error_from_code(errno));
  std::string out;
  char buf[65536];
  // Reads in 64 KiB chunks until end of file and retries on EINTR.
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return fail(error_from_code(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

Result<std::string, std::string> read_own_record(const std::string& path, uint64_t max_bytes) {
  struct stat st;
  // lstat rejects a symlink or special file before anything is opened. O_NONBLOCK keeps the open
  // from hanging if the path has become a FIFO in the meantime.
  if (lstat(path.c_str(), &st) != 0) return fail(std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail(std::string("not a regular file"));
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string(std::strerror(errno)));
  std::string why;
  // The checks are repeated on the opened descriptor, since the path may have changed between
  // lstat and open. Mode bits 022 are group and other write.
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_uid != geteuid()) {
    why = "owned by another user";
  } else if ((st.st_mode & 022) != 0) {
    why = "writable by other users";
  } else if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    why = "larger than any record Tessel writes";
  }
  if (!why.empty()) {
    close(fd);
    return fail(std::move(why));
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // A file that grew after it was looked at is read no further.
    if (out.size() > max_bytes) {
      why = "larger than any record Tessel writes";
      break;
    }
  }
  close(fd);
  if (!why.empty()) return fail(std::move(why));
  return out;
}

// Returns the reason the folder is not private, or nullopt when it is a real folder owned by us
// and not writable by group or others.
std::optional<std::string> not_private_folder(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return std::string("not a folder");
  if (st.st_uid != geteuid()) return std::string("owned by another user");
  if ((st.st_mode & 022) != 0) return std::string("writable by other users");
  return std::nullopt;
}

// Creates the file as 0600, and its folder as 0700 when missing, but does not sync.
SysResult<Ok> append_record(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) {
    if (auto made = make_folders(folder); !made) return made;
    chmod(folder.c_str(), 0700);
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return fail(error_from_code(errno));
  auto written = write_all(fd, bytes);
  close(fd);
  return written;
}

std::string temporary_folders_record(const ProcessIdentity& who) {
  // For pid 1234 started at tick 5678 the name is "temporaries-1234-5678-0.journal".
  return "temporaries-" + std::to_string(who.pid) + "-" + std::to_string(who.start) + "-0.journal";
}

// The static set under the mutex makes each folder recorded only once per process, even across
// threads.
void note_temporary_folder(const std::string& folder) {
  static std::mutex mutex;
  static std::unordered_set<std::string> noted;
  std::lock_guard lock(mutex);
  if (!noted.insert(folder).second) return;
  // The record path is computed once, on the first new folder, and is then fixed for the process.
  static const std::string record = state_folder() + "/" + temporary_folders_record(this_process());
  // The header and this process's id, then each folder, each field as its
  // length, ":", the bytes and a line end, as the other records write them.
  auto field = [](const std::string& v) { return std::to_string(v.size()) + ":" + v + "\n"; };
  // The header goes out only with the first folder; for "ab" the field is "2:ab\n". Write errors
  // are ignored.
  std::string text = noted.size() == 1 ? "tessel-temporaries 1\n" + field(std::to_string(getpid())) : "";
  (void)append_record(record, text + field(folder));
}

void mark_hidden(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // Answered only by the FAT and exFAT drivers (ENOTTY elsewhere).
  uint32_t attributes = 0;
  // The hidden attribute is added only when it is missing; any failure leaves the file as it was.
  if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 && !(attributes & ATTR_HIDDEN)) {
    attributes |= ATTR_HIDDEN;
    (void)ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
  }
  close(fd);
}

}  // namespace tessel::platform
