// A folder's raw listing read with getdents64 in large blocks, and what an
// entry's type and a folder handle's file system say, shared by the folder
// readers of platform/posix.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analysis_fs.h"
#include "platform/fs.h"

namespace tessel::platform {

// The bytes asked for per listing call: a folder of 100,000 names takes
// about 60 calls rather than the 120 of a 32 KiB stream (and the block stays
// below the size the allocator maps on its own).
inline constexpr size_t kListingBlock = 64 * 1024;

inline ChildKind kind_of_dirent(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return ChildKind::File;
    case DT_DIR: return ChildKind::Folder;
    case DT_LNK: return ChildKind::Link;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: return ChildKind::Special;
    default: return ChildKind::Unknown;
  }
}

// The node type of a stat mode.
inline NodeType node_type_of_mode(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return NodeType::File;
    case S_IFDIR: return NodeType::Folder;
    case S_IFLNK: return NodeType::Link;
    default: return NodeType::Other;
  }
}

// Whether the open folder `fd` lies on a pseudo file system. /proc/self/fd
// names the open handle itself: the folder's own path would be resolved again.
inline bool handle_on_pseudo_filesystem(int fd) { return is_pseudo_filesystem("/proc/self/fd/" + std::to_string(fd)); }

// Calls visit(name, d_type) for every name of the open folder `fd` from its
// current position on, "." and ".." left out. `block` is the caller's
// reusable buffer. False when a listing call failed (errno tells why); the
// names before it were visited.
template <class Visit>
bool read_listing(int fd, std::vector<char>& block, Visit&& visit) {
  if (block.size() < kListingBlock) block.resize(kListingBlock);
  for (;;) {
    ssize_t n = getdents64(fd, block.data(), block.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t pos = 0; pos < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(block.data() + pos);
      pos += d->d_reclen;
      const char* s = d->d_name;
      if (s[0] == '.' && (s[1] == 0 || (s[1] == '.' && s[2] == 0))) continue;
      visit(std::string_view(s), d->d_type);
    }
  }
}

// A folder's listing taken one block at a time, for readers that hand out
// names one by one. The block is allocated on first use and not zeroed
// (the system fills it), and dropped at the end.
class ListingCursor {
 public:
  // The next entry of the block read so far ("." and ".." left out), or
  // null when the block is used up.
  const struct dirent64* next_in_block() {
    while (pos_ < filled_) {
      const auto* d = reinterpret_cast<const struct dirent64*>(block_.get() + pos_);
      pos_ += d->d_reclen;
      const char* s = d->d_name;
      if (s[0] == '.' && (s[1] == 0 || (s[1] == '.' && s[2] == 0))) continue;
      return d;
    }
    return nullptr;
  }

  // Reads the next block of `fd`: 1 when there is one, 0 at the end, -1
  // when the listing call failed (errno tells why). After 0 or -1 the
  // block is gone.
  int fill(int fd) {
    if (!block_) block_.reset(new char[kListingBlock]);
    for (;;) {
      ssize_t got = getdents64(fd, block_.get(), kListingBlock);
      pos_ = 0;
      filled_ = got > 0 ? static_cast<size_t>(got) : 0;
      if (got > 0) return 1;
      if (got < 0 && errno == EINTR) continue;
      block_.reset();
      return got == 0 ? 0 : -1;
    }
  }

 private:
  std::unique_ptr<char[]> block_;
  size_t pos_ = 0;
  size_t filled_ = 0;
};

}  // namespace tessel::platform
