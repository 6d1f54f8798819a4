#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel::platform {

namespace {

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
  size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(rest >> field)) return std::nullopt;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

std::string state_folder() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/tessel";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/state/tessel";
}

ProcessIdentity this_process() {
  uint64_t pid = static_cast<uint64_t>(getpid());
  return ProcessIdentity{pid, start_time(pid).value_or(0)};
}

bool process_running(const ProcessIdentity& process) {
  auto start = start_time(process.pid);
  return start && *start == process.start;
}

SysResult<Ok> write_durable(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (errno != ENOENT) return fail(error_from_code(errno));
    if (auto made = make_folders(folder); !made) return made;
    chmod(folder.c_str(), 0700);
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(error_from_code(errno));
  auto written = write_all(fd, bytes);
  if (written && fsync(fd) != 0) written = fail(error_from_code(errno));
  close(fd);
  if (!written) {
    unlink(path.c_str());
    return written;
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Ok{};
}

SysResult<Ok> append_durable(const std::string& path, const std::string& bytes) {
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

}  // namespace tessel::platform
