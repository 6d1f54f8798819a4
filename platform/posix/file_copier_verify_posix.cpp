// Reading a verified copy back. The copy is opened again through its
// descriptor's /proc link (which also reaches a file without a name) with
// O_DIRECT, so every read goes to the disk: the kernel writes the range out
// first and then reads it back past the page cache. A file system without
// direct reads (tmpfs, some network ones) gets fdatasync and the cached
// pages dropped instead, and the copy is read through its own descriptor.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/file_ops.h"

namespace tessel::platform {

namespace {

std::atomic<bool> g_corrupt_for_tests{false};

// Direct reads need a buffer, an offset and a length aligned to the
// device's block; 4 KiB covers every common device.
constexpr size_t kAlign = 4096;
constexpr size_t kBackBuffer = 1 << 20;

struct FreeAligned {
  void operator()(unsigned char* p) const { std::free(p); }
};

unsigned char* back_buffer() {
  thread_local std::unique_ptr<unsigned char, FreeAligned> buffer(
      static_cast<unsigned char*>(std::aligned_alloc(kAlign, kBackBuffer)));
  return buffer.get();
}

// A changed first byte, written to the disk, as a failing drive would
// leave it.
void corrupt(int fd) {
  unsigned char byte = 0;
  if (pread(fd, &byte, 1, 0) != 1) return;
  byte ^= 0xff;
  if (pwrite(fd, &byte, 1, 0) == 1) fdatasync(fd);
}

}  // namespace

void FileCopier::set_tap(Tap tap) { tap_ = std::move(tap); }

void FileCopier::corrupt_read_backs_for_tests(bool on) { g_corrupt_for_tests.store(on); }

FileCopier::CopyResult<uint64_t> FileCopier::read_back(uint64_t max, const Tap& tap) {
  if (back_ < 0) {
    if (g_corrupt_for_tests.load()) corrupt(out_);
    // The whole copy goes to the disk in one go first: a direct read would
    // otherwise write back each block it meets on its own, one at a time.
    sync_file_range(out_, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    const std::string link = "/proc/self/fd/" + std::to_string(out_);
    back_ = ::open(link.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    back_direct_ = back_ >= 0;
    if (!back_direct_) {
      // No direct reads here: the written bytes go to the disk, then the
      // cache lets go of them, so the reads below come from the disk.
      if (fdatasync(out_) != 0 && errno != EINVAL) return fail(Failure{Side::Target, error_from_code(errno)});
      posix_fadvise(out_, 0, 0, POSIX_FADV_DONTNEED);
      back_ = fcntl(out_, F_DUPFD_CLOEXEC, 0);
      if (back_ < 0) return fail(Failure{Side::Target, error_from_code(errno)});
    }
    read_back_ = 0;
  }
  unsigned char* buf = back_buffer();
  if (buf == nullptr) return fail(Failure{Side::Target, error_from_code(ENOMEM)});
  // Whole aligned blocks; the last one comes back short at the end.
  size_t want = static_cast<size_t>(std::min<uint64_t>(max, kBackBuffer));
  want = std::max(kAlign, want / kAlign * kAlign);
  ssize_t got;
  do {
    got = pread(back_, buf, want, static_cast<off_t>(read_back_));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(Failure{Side::Target, error_from_code(errno)});
  if (got > 0) tap(buf, static_cast<size_t>(got));
  read_back_ += static_cast<uint64_t>(got);
  return static_cast<uint64_t>(got);
}

}  // namespace tessel::platform
