// Program starts on POSIX. A detached start forks an intermediate child that
// calls posix_spawn (new session, /dev/null for the standard handles, signal
// defaults, every other descriptor closed) and exits at once; the program is
// then a child of init and nobody's zombie, and its exec result comes back
// through a pipe. The intermediate runs only async-signal-safe code and
// posix_spawn, whose arguments are all built before the fork.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/spawn.h"

// Read directly so the child gets a copy of this process's whole environment.
extern char** environ;

namespace tessel::platform {

namespace {

// Owns the C arrays that posix_spawn takes.
struct CArgs {
  // Owns the strings; `ptrs` points into them, so `storage` must never grow after the constructor.
  std::vector<std::string> storage;
  std::vector<char*> ptrs;
  explicit CArgs(std::vector<std::string> items) : storage(std::move(items)) {
    for (auto& s : storage) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  char** get() { return ptrs.data(); }
};

// argv[0] is the name as given when it has no slash, else the resolved path. For example, "ls"
// runs /usr/bin/ls but sees "ls".
std::vector<std::string> argv_of(const std::string& program_path, const SpawnRequest& request) {
  std::vector<std::string> argv;
  argv.push_back(request.program.find('/') == std::string::npos ? request.program : program_path);
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  return argv;
}

// With a cwd, the old PWD is dropped and replaced by the absolute form of that folder. A relative
// cwd is resolved against this process's own folder.
std::vector<std::string> env_of(const SpawnRequest& request) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (request.cwd && std::strncmp(*e, "PWD=", 4) == 0) continue;
    env.emplace_back(*e);
  }
  if (request.cwd) env.push_back("PWD=" + absolute_path(*request.cwd));
  return env;
}

// File actions and attributes shared by detached starts and helpers.
class SpawnSetup {
 public:
  // In the child: stdin reads /dev/null, stdout goes to `stdout_fd` or /dev/null, and stderr to
  // /dev/null. The child then changes folder and closes every descriptor from 3 upward. It starts
  // with an empty signal mask and every signal at its default.
  SpawnSetup(const SpawnRequest& request, int stdout_fd, bool new_session) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    if (request.cwd) posix_spawn_file_actions_addchdir_np(&actions_, request.cwd->c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

    posix_spawnattr_init(&attr_);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_session) {
      flags |= POSIX_SPAWN_SETSID;
    } else {
      flags |= POSIX_SPAWN_SETPGROUP;  // its own group, so a timeout can end its children too
      // A process group of 0 means the child's own pid, which is what lets kill(-pid) reach it and
      // its children.
      posix_spawnattr_setpgroup(&attr_, 0);
    }
    posix_spawnattr_setflags(&attr_, flags);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  // Copies are deleted because the destructor destroys the spawn objects; a copy would destroy
  // them twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

SysError not_found() { return error_with_text("program not found"); }

// Retries only on EINTR. Any other waitpid error ends the wait and leaves `status` as it was.
void wait_for(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// CLOCK_MONOTONIC, so deadlines are unaffected by changes to the wall clock.
int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// A name with a slash is checked as given. Otherwise PATH entries are tried in order. A regular
// but non-executable candidate turns the final error into EACCES instead of ENOENT.
SysResult<std::string> find_program(const std::string& name) {
  if (name.empty()) return fail(error_from_code(ENOENT));
  int last_error = ENOENT;
  auto usable = [&last_error](const std::string& candidate) {
    struct stat st;
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    last_error = EACCES;
    return false;
  };
  if (name.find('/') != std::string::npos) {
    if (usable(name)) return name;
    return fail(error_from_code(last_error));
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The `<=` reaches a trailing empty entry. For PATH "/a::b:/c", the candidates are /a/name and
  // /c/name; the empty entry and "b" are skipped.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;  // never the current folder
    std::string candidate = dir + "/" + name;
    if (usable(candidate)) return candidate;
  }
  return fail(error_from_code(last_error));
}

Status<SysError> spawn_detached(const SpawnRequest& request) {
  auto program = find_program(request.program);
  // Any lookup failure, EACCES included, is reported as "program not found".
  if (!program) return fail(not_found());
  CArgs argv(argv_of(*program, request));
  CArgs envp(env_of(request));
  SpawnSetup setup(request, -1, /*new_session=*/true);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(error_from_code(errno));
  pid_t middle = fork();
  if (middle < 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    return fail(error_from_code(err));
  }
  // Between fork and _exit the intermediate only spawns, writes the four-byte result and exits,
  // using objects built before the fork.
  if (middle == 0) {
    close(report[0]);
    pid_t child = 0;
    int rc = posix_spawn(&child, program->c_str(), setup.actions(), setup.attr(), argv.get(), envp.get());
    ssize_t ignored = write(report[1], &rc, sizeof rc);
    (void)ignored;
    _exit(0);
  }
  // The parent drops its write end so that an intermediate dying without a report gives end of
  // file instead of a hang.
  close(report[1]);
  int rc = 0;
  ssize_t n;
  do {
    n = read(report[0], &rc, sizeof rc);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  // Reaped here so the intermediate does not linger as a zombie. The program itself is not its
  // child to wait for.
  wait_for(middle, &status);
  // A short read means no result came back; otherwise `rc` is posix_spawn's error number.
  if (n != static_cast<ssize_t>(sizeof rc)) return fail(error_with_text("the program could not be started"));
  if (rc != 0) return fail(error_from_code(rc));
  return Ok{};
}

// Captures only stdout, through a pipe; stdin and stderr are /dev/null. The helper runs in its own
// process group so a timeout can kill it together with its children.
SysResult<HelperResult> run_helper(const SpawnRequest& request, int timeout_ms) {
  auto program = find_program(request.program);
  if (!program) return fail(not_found());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return fail(error_from_code(errno));
  CArgs argv(argv_of(*program, request));
  CArgs envp(env_of(request));
  pid_t pid = 0;
  int rc;
  {
    SpawnSetup setup(request, out[1], /*new_session=*/false);
    rc = posix_spawn(&pid, program->c_str(), setup.actions(), setup.attr(), argv.get(), envp.get());
  }
  // Until the parent drops its write end, the read below could never see end of file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return fail(error_from_code(rc));
  }
  HelperResult result;
  // For example, with timeout_ms 500 the loop stops reading 500 ms from now, however the output
  // arrives.
  const int64_t deadline = now_ms() + timeout_ms;
  bool timed_out = false;
  char buf[4096];
  for (;;) {
    int64_t left = deadline - now_ms();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back to the deadline check, which then sets timed_out.
    if (ready <= 0) continue;
    ssize_t got = read(out[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means every writer has closed the pipe, normally because the helper exited.
    if (got <= 0) break;
    result.out.append(buf, static_cast<size_t>(got));
  }
  close(out[0]);
  // The negative pid kills the whole process group the helper leads.
  if (timed_out) kill(-pid, SIGKILL);
  int status = 0;
  wait_for(pid, &status);
  // A timeout or a signal death gives -1, so neither passes for a real exit code.
  result.status = (!timed_out && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string self_executable() {
  char buf[PATH_MAX];
  // readlink does not add a terminator, so the string is built from the returned length. A failure
  // falls back to "tessel".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "tessel";
  return std::string(buf, static_cast<size_t>(n));
}

// For example, cwd "/home/u" with "a/b" gives "/home/u/a/b"; with cwd "/", no second slash is
// added. An empty path gives the cwd, and a getcwd failure returns `path` unchanged.
std::string absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return path;
  std::string base = buf;
  if (path.empty()) return base;
  if (base.back() != '/') base.push_back('/');
  return base + path;
}

// Tried in order: a non-empty SHELL, then an absolute shell from this user's passwd entry, then
// /bin/sh.
std::string user_shell() {
  if (auto shell = env_value("SHELL")) return *shell;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && found->pw_shell != nullptr &&
      found->pw_shell[0] == '/') {
    return found->pw_shell;
  }
  return "/bin/sh";
}

// An empty value counts as unset.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == 0) return std::nullopt;
  return std::string(v);
}

}  // namespace tessel::platform
