// Fixtures for the file-operation tests: a private home (so the Trash used
// is a temp folder, never the real one), and real extra file systems (a
// tmpfs, a loop-mounted ext4 image) for cross-volume and full-disk cases.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/trash.h"
#include "test_support/temp_dir.h"

namespace tessel::testing {

// Points HOME, XDG_DATA_HOME and XDG_STATE_HOME at a temp folder for the
// test's lifetime.
class PrivateHome {
 public:
  PrivateHome() : home_(dir_ / "home") {
    make_dir(home_);
    save("HOME");
    save("XDG_DATA_HOME");
    if (const char* v = getenv("XDG_STATE_HOME")) old_state_ = v;
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ + "/.local/state").c_str(), 1);
  }
  ~PrivateHome() {
    restore("HOME", old_home_);
    restore("XDG_DATA_HOME", old_data_);
    restore("XDG_STATE_HOME", old_state_);
  }
  std::string state() const { return home_ + "/.local/state/tessel"; }
  std::string trash() const { return home_ + "/.local/share/Trash"; }
  const std::string& home() const { return home_; }

 private:
  void save(const char* name) {
    const char* v = getenv(name);
    (std::string(name) == "HOME" ? old_home_ : old_data_) = v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  }
  TempDir dir_;
  std::string home_;
  std::optional<std::string> old_home_, old_data_, old_state_;
};

// A file system of its own below a temp folder: a tmpfs of `size` ("1m"),
// or, with an image size in MiB, a loop-mounted ext4. ok() is false when
// mounting is not possible here (tests then skip).
class ExtraVolume {
 public:
  static ExtraVolume tmpfs(const std::string& size) { return ExtraVolume(size, 0); }
  static ExtraVolume ext4(int mib) { return ExtraVolume("", mib); }
  ExtraVolume(ExtraVolume&& o) noexcept : dir_(std::move(o.dir_)), mounted_(o.mounted_) { o.mounted_ = false; }
  ~ExtraVolume() {
    if (mounted_) umount2(path().c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  std::string path() const { return *dir_ / "mnt"; }

 private:
  ExtraVolume(const std::string& size, int mib) : dir_(std::make_unique<TempDir>()) {
    make_dir(path());
    if (geteuid() != 0) return;
    if (mib == 0) {
      mounted_ = mount("tmpfs", path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
      return;
    }
    std::string image = *dir_ / "image.ext4";
    std::string cmd = "truncate -s " + std::to_string(mib) + "M '" + image + "' && mkfs.ext4 -q -F '" + image +
                      "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + path() + "' 2>/dev/null";
    mounted_ = std::system(cmd.c_str()) == 0;
  }
  std::unique_ptr<TempDir> dir_;
  bool mounted_ = false;
};


// A real `tessel rpc` child with pipes on its standard input and output,
// for tests that kill it part-way (kill -9). Its environment is the test's.
class RpcChild {
 public:
  RpcChild() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::string bin = tessel_bin();
      execl(bin.c_str(), bin.c_str(), "rpc", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~RpcChild() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
  }
  bool ok() const { return pid_ > 0 && to_ >= 0; }
  pid_t pid() const { return pid_; }
  void send(const std::string& line) {
    std::string text = line + "\n";
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(to_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // The next output line, or nullopt at the end or after `timeout_ms`.
  std::optional<std::string> line(int timeout_ms = 20000) {
    for (;;) {
      if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string out = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return out;
      }
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
      char buf[4096];
      ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
  // Kills the process with SIGKILL and waits for it.
  void kill9() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

// The items in the Trash that came from below one of `roots`: the trash
// folders of the machine's other volumes may hold anything.
inline std::vector<platform::TrashItem> trashed_from(const std::vector<std::string>& roots) {
  std::vector<platform::TrashItem> out;
  auto all = platform::list_trash();
  if (!all) return out;
  for (const auto& item : *all) {
    for (const auto& root : roots) {
      if (item.folder == root || item.folder.rfind(root + "/", 0) == 0) {
        out.push_back(item);
        break;
      }
    }
  }
  return out;
}

inline bool present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace tessel::testing
