// Child processes for helper programs: fork and execve, with pipes for the
// output, a pipe that reports a failed exec, and an optional seccomp filter
// that refuses mknod. posix_spawn cannot install the filter, so we fork; the
// child runs only async-signal-safe calls between fork and exec, and
// everything it needs (argv, environment, the filter) is built beforehand.

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/run_program.h"
#include "platform/spawn.h"

extern char** environ;

namespace tessel::platform {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;  // unknown: the architecture is not checked
#endif

// A filter that makes mknod and mknodat fail with EPERM and lets every other
// call through. System calls of a foreign ABI (x32, 32-bit) are refused.
std::vector<sock_filter> special_file_filter() {
  std::vector<sock_filter> f;
  std::vector<size_t> to_deny;  // jumps whose true branch goes to the deny return
  if (kAuditArch != 0) {
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
#if defined(__x86_64__)
  to_deny.push_back(f.size());
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 0));  // x32 calls
#endif
  to_deny.push_back(f.size());
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mknodat, 0, 0));
#ifdef __NR_mknod
  to_deny.push_back(f.size());
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mknod, 0, 0));
#endif
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  size_t deny = f.size();
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  for (size_t i : to_deny) f[i].jt = static_cast<uint8_t>(deny - i - 1);
  return f;
}

std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (strncmp(*e, "LC_ALL=", 7) == 0) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& list) {
  std::vector<char*> out;
  for (auto& s : list) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  read_end.fd = p[0];
  write_end.fd = p[1];
  return true;
}

[[noreturn]] void child_fail(int report_fd, int err) {
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

}  // namespace

SysResult<ProgramOutput> run_program(const std::string& program, const std::vector<std::string>& args,
                                     const ProgramOptions& options) {
  auto found = find_program(program);
  if (!found) return fail(found.error());
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = child_environment();
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);
  std::vector<sock_filter> filter;
  if (options.special_files == SpecialFiles::Refuse) filter = special_file_filter();
  struct sock_fprog prog{static_cast<unsigned short>(filter.size()), filter.data()};

  Fd out_r, out_w, err_r, err_w, rep_r, rep_w, null_in;
  if (!make_pipe(out_r, out_w) || !make_pipe(err_r, err_w) || !make_pipe(rep_r, rep_w)) {
    return fail(error_from_code(errno));
  }
  null_in.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_in.fd < 0) return fail(error_from_code(errno));

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return fail(error_from_code(errno));
  if (pid == 0) {
    // In the child: only async-signal-safe calls from here to execve.
    setpgid(0, 0);
    // The tool ends with the thread that waits for it (and so with a killed
    // process): it never writes on after its work has been put right.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || getppid() != parent) _exit(127);
    if (dup2(null_in.fd, 0) < 0 || dup2(out_w.fd, 1) < 0 || dup2(err_w.fd, 2) < 0) child_fail(rep_w.fd, errno);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (options.max_file_size != 0) {
      struct rlimit limit{options.max_file_size, options.max_file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail(rep_w.fd, errno);
    }
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
    if (!filter.empty()) {
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) child_fail(rep_w.fd, errno);
      if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) child_fail(rep_w.fd, errno);
    }
    execve(found->c_str(), argv.data(), envp.data());
    child_fail(rep_w.fd, errno);
  }
  out_w.reset();
  err_w.reset();
  rep_w.reset();
  null_in.reset();

  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = read(rep_r.fd, &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    waitpid(pid, nullptr, 0);
    return fail(error_from_code(exec_error));
  }

  ProgramOutput result;
  char buf[65536];
  pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  const bool bounded = static_cast<bool>(options.stop_when);
  auto should_stop = [&] {
    if (bounded && options.stop_when()) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      result.stopped = true;
      return true;
    }
    return false;
  };
  while (open_count > 0) {
    if (options.cancel && options.cancel->load()) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      result.cancelled = true;
      break;
    }
    if (should_stop()) break;
    int n = poll(fds, 2, bounded ? 10 : 50);
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        sinks[i]->append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open_count;
      }
    }
  }
  // The program may have closed its output and still be running: wait for
  // it without giving up the cancel check.
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, result.cancelled || result.stopped ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      // Not our child to wait for (SIGCHLD ignored elsewhere): the outcome is
      // unknown, which must never pass for success.
      result.status = -1;
      return result;
    }
    if (done == 0) {
      if (options.cancel && options.cancel->load()) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        result.cancelled = true;
      } else if (!should_stop()) {
        poll(nullptr, 0, bounded ? 10 : 20);
      }
    }
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) result.stopped = true;
  return result;
}

}  // namespace tessel::platform
