// Fixtures for the file-operation tests: a private home (so the Trash used
// is a temp folder, never the real one), and real extra file systems (a
// tmpfs, a loop-mounted ext4 image) for cross-volume and full-disk cases.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/temp_dir.h"

namespace tessel::testing {

// Points HOME and XDG_DATA_HOME at a temp folder for the test's lifetime.
class PrivateHome {
 public:
  PrivateHome() : home_(dir_ / "home") {
    make_dir(home_);
    save("HOME");
    save("XDG_DATA_HOME");
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  }
  ~PrivateHome() {
    restore("HOME", old_home_);
    restore("XDG_DATA_HOME", old_data_);
  }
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
  std::optional<std::string> old_home_, old_data_;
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


inline bool present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace tessel::testing
