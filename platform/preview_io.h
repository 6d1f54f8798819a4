// File content access for the preview commands: a head or a window of a
// file's bytes, a whole-file replacement that never leaves a half-written
// file behind, and a read-only descriptor for the ZIP reader.
//
// Only regular files are opened for reading: FIFOs, sockets and devices are
// refused (a FIFO would block forever), folders fail on their first read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fs.h"

namespace tessel::platform {

// Where a content operation failed: opening the file, or using it once open.
// The commands word the two differently (with and without the path).
enum class IoStage { Open, Read };

struct ContentError {
  IoStage stage = IoStage::Open;
  SysError error;
};

struct FileBytes {
  std::string bytes;  // what was read
  uint64_t size = 0;  // the file's length from its metadata; 0 when unknown
};

// Reads from `offset` until `max` bytes were read or the file ends. The
// buffer is reserved once, at the smaller of `max` and what the file holds
// past `offset`. An offset at or past the end reads nothing.
Result<FileBytes, ContentError> read_file_range(const std::string& path, uint64_t offset, uint64_t max);

// Replaces the file's content with `bytes`, or creates the file. The new
// bytes go to a temporary file in the same folder, which then takes the
// file's place (keeping its mode and owner), so a failure (a full disk)
// leaves the old content whole. Where that cannot work — the path is a link,
// the file has other hard links, we may not create files in the folder, or
// the owner cannot be kept — the file is rewritten in place, after its new
// length was reserved on disk when the file system allows it.
SysResult<Ok> replace_file_contents(const std::string& path, const std::string& bytes);

// Opens a regular file for reading and hands its C runtime descriptor to
// the caller, who must close it (or pass it to a reader that does). The ZIP
// reader takes such a descriptor on every platform (on Windows, one of the
// C runtime's, over the file's handle).
Result<int, ContentError> open_read_descriptor(const std::string& path);
void close_descriptor(int fd);

}  // namespace tessel::platform
