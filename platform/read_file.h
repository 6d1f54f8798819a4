// The one way the backend opens a file to read its bytes. Only regular
// files are ever opened for reading: a folder, a FIFO, a socket or a device
// is refused, and a FIFO can never block the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs.h"
#include "platform/native_handle.h"

namespace tessel::platform {

class DirHandle;

// The text of the refusal of a FIFO, socket or device.
inline constexpr const char* kSpecialFileText = "Tessel doesn't open special files such as pipes and devices";

// A regular file open for reading. Opening anything else fails: a folder
// with the system's "is a directory" error, a FIFO, socket or device with
// kSpecialFileText, without the object being opened for reading.
// With Seen::Regular the caller has just seen a regular file (not a link)
// there, and the kind is checked after opening only: the object is opened
// without following a link and without blocking, so a FIFO swapped in
// meanwhile is refused before any read.
enum class Seen { Unknown, Regular };

// What a file was when opened, beyond its length: its modification time
// and identity (cache validators are made of them).
struct OpenedVersion {
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint64_t inode = 0;
};

class ReadFile {
 public:
  // Opens `path`, following links.
  static SysResult<ReadFile> open(const std::string& path, Seen seen = Seen::Unknown);
  // Opens the child `name` of `dir`, following links.
  static SysResult<ReadFile> open_child(const DirHandle& dir, const std::string& name, Seen seen = Seen::Unknown);

  ReadFile(ReadFile&& other) noexcept : fd_(other.fd_), size_(other.size_), version_(other.version_) { other.fd_ = kNoHandle; }
  ReadFile& operator=(ReadFile&& other) noexcept;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  // Reads up to `n` bytes; 0 at the end of the file. Interrupted reads are retried.
  SysResult<size_t> read(void* buffer, size_t n);
  // Fills `buffer` as far as the file allows: fewer than `n` bytes only at its end.
  SysResult<size_t> read_full(void* buffer, size_t n);
  // Reads up to `n` bytes at `offset` without moving the read position; 0
  // at the end of the file.
  SysResult<size_t> read_at(uint64_t offset, void* buffer, size_t n) const;
  // The length when the file was opened (it may change while it is read).
  uint64_t size_at_open() const { return size_; }
  const OpenedVersion& version_at_open() const { return version_; }
  // Gives up the system handle (a descriptor on POSIX) to a caller that
  // closes it, such as a stream of the window's toolkit.
  NativeHandle release();

 private:
  ReadFile(NativeHandle fd, uint64_t size, const OpenedVersion& version = {}) : fd_(fd), size_(size), version_(version) {}
  static SysResult<ReadFile> open_at(NativeHandle dirfd, const char* path, Seen seen);
  NativeHandle fd_ = kNoHandle;
  uint64_t size_ = 0;
  OpenedVersion version_;
};

}  // namespace tessel::platform
