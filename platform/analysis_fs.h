// File-system access for the walks and reads of search and analysis: folder
// handles opened relative to their parent (no path resolution per folder),
// the kind of each child from the listing itself (no attribute read per
// entry), and files opened for reading only when they are regular files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace tessel::platform {

// What the listing says of a child; Unknown when the file system does not
// tell (then child_info answers). Special: FIFO, socket or device.
enum class ChildKind { File, Folder, Link, Special, Unknown };

struct ChildItem {
  std::string name;  // the system's bytes
  ChildKind kind = ChildKind::Unknown;
};

// One open folder being listed. Each handle holds one system handle until
// it is destroyed or close()d.
class DirHandle {
 public:
  // Opens `path`; FollowLinks::Yes for a walk's root, which may be a link.
  static SysResult<std::unique_ptr<DirHandle>> open(const std::string& path, FollowLinks follow);
  // Opens the child folder `name` of `parent`; a link is never followed.
  static SysResult<std::unique_ptr<DirHandle>> open_child(const DirHandle& parent, const std::string& name);
  virtual ~DirHandle() = default;

  // The next child ("." and ".." never appear); nullopt at the end or when
  // the listing fails (the rest of the folder is then skipped).
  virtual std::optional<ChildItem> next() = 0;
  // Attributes of a child, read relative to this folder.
  virtual SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) const = 0;
  // The file system this folder lives on; a change marks a mount point.
  virtual uint64_t device() const = 0;
  // True when the folder is on a kernel pseudo file system.
  virtual bool on_pseudo_filesystem() const = 0;
};

// A regular file open for reading. Opening anything else (a folder, a FIFO,
// a socket, a device) fails without the object being opened for reading,
// so a FIFO can never block a reader.
// With Seen::Regular the caller has just seen a regular file (not a link)
// there, and the kind is checked after opening only: the object is opened
// without following a link and without blocking, so a FIFO swapped in
// meanwhile is refused before any read.
enum class Seen { Unknown, Regular };

class ReadFile {
 public:
  // Opens `path`, following links.
  static SysResult<ReadFile> open(const std::string& path, Seen seen = Seen::Unknown);
  // Opens the child `name` of `dir`, following links.
  static SysResult<ReadFile> open_child(const DirHandle& dir, const std::string& name, Seen seen = Seen::Unknown);

  ReadFile(ReadFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  ReadFile& operator=(ReadFile&& other) noexcept;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  // Reads up to `n` bytes; 0 at the end of the file. Interrupted reads are retried.
  SysResult<size_t> read(void* buffer, size_t n);
  // Fills `buffer` as far as the file allows: fewer than `n` bytes only at its end.
  SysResult<size_t> read_full(void* buffer, size_t n);
  // The length when the file was opened (it may change while it is read).
  uint64_t size_at_open() const { return size_; }

 private:
  ReadFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  static SysResult<ReadFile> open_at(int dirfd, const char* path, Seen seen);
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace tessel::platform
