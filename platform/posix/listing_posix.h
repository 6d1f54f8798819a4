// A folder's raw listing read with getdents64 in large blocks, what an
// entry's type and a folder handle's file system say, and attributes read
// with statx: shared by the folder handle and the file-system calls.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.h"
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

// The attributes `mask` asks for of `path` relative to the open folder
// `dirfd` (or AT_FDCWD), as a NodeInfo; `sync` is the statx sync flag.
inline constexpr unsigned kAllFacts = STATX_BASIC_STATS | STATX_BTIME;
// What an Entry shows: the type and mode bits, size, and two times.
inline constexpr unsigned kEntryFacts = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
SysResult<NodeInfo> statx_at(int dirfd, const char* path, FollowLinks follow, unsigned mask = kAllFacts,
                             int sync = AT_STATX_SYNC_AS_STAT);

}  // namespace tessel::platform
