/*
 * Gives archive work its file-system steps on POSIX: where temporary files go, a folder only this
 * user can use, a name not yet taken in a folder, and a rename. Errors become SysError through
 * error_from_code, except the ownership check, which has only its own text.
 */
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdlib>

#include "platform/archive_fs.h"

namespace tessel::platform {

std::string temp_folder() {
  const char* env = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  if (env && *env) return env;
  return "/tmp";
}

// An existing folder is accepted, but only after the checks below.
SysResult<Ok> make_private_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(error_from_code(errno));
  struct stat st;
  // lstat, not stat, so a link at the path counts as not a folder instead of being followed.
  if (lstat(path.c_str(), &st) != 0) return fail(error_from_code(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return fail(error_with_text(path + " belongs to another user or isn't a folder"));
  }
  // Group and other bits are cleared: a folder at 0755 has 055 set, so it is changed to 0700.
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return fail(error_from_code(errno));
  return Ok{};
}

bool path_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Builds prefix, 16 hex digits from 8 bytes, "-", suffix, and repeats until lstat reports nothing
// there. The name is only free at the moment of the check.
std::string unused_name(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  static const char kHex[] = "0123456789abcdef";
  static std::atomic<uint64_t> counter{0};
  for (;;) {
    unsigned char bytes[8] = {};
    // When getrandom gives fewer than 8 bytes, the bytes come from the clock, the process id and a
    // counter that differs on each call.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      // No entropy source: fall back to the clock and our process id.
      uint64_t v = (static_cast<uint64_t>(time(nullptr)) * 2654435761u) ^ static_cast<uint64_t>(getpid()) ^
                   (++counter << 40);
      for (auto& b : bytes) b = static_cast<unsigned char>(v >>= 3);
    }
    std::string name = prefix;
    for (unsigned char b : bytes) {
      name.push_back(kHex[b >> 4]);
      name.push_back(kHex[b & 15]);
    }
    name += "-" + suffix;
    std::string full = folder + "/" + name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0 && errno == ENOENT) return full;
  }
}

SysResult<Ok> rename_path(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return fail(error_from_code(errno));
  return Ok{};
}

}  // namespace tessel::platform
