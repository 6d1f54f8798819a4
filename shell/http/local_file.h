// Local files for the page: the file route of `tessel serve`, the window's
// media route and its asset: scheme all open files through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/read_file.h"
#include "shell/http/validators.h"

namespace tessel::http {

enum class FileRefusal {
  NotFound,
  Forbidden,  // no permission, or not a regular file
};

struct FileError {
  FileRefusal kind;
  std::string message;
};

// An open regular file, read-only; closed when destroyed.
class LocalFile {
 public:
  // Only regular files are opened (platform::ReadFile: a FIFO can't hang
  // us, a device is never read).
  static Result<LocalFile, FileError> open(const std::string& path);

  uint64_t size() const { return file_.size_at_open(); }
  // Size, time and identity at opening, for the cache validators.
  FileStamp stamp() const {
    const platform::OpenedVersion& v = file_.version_at_open();
    return FileStamp{file_.size_at_open(), v.mtime_sec, v.mtime_nsec, v.inode};
  }
  // Reads up to `len` bytes at `offset`; the count read, or -1 on failure.
  long read_at(uint64_t offset, char* buf, size_t len) const;
  // Gives up ownership of the descriptor (for streams that close it).
  platform::NativeHandle release();

 private:
  explicit LocalFile(platform::ReadFile file) : file_(std::move(file)) {}
  platform::ReadFile file_;
};

// The content type for a file name, by its extension; octet-stream when
// unknown. Text types carry no charset: the file's own bytes decide.
std::string_view content_type_for(std::string_view name);

// Headers every local-file response carries: the file can never run
// script with the page's rights, nor make the engine contact any host (a
// previewed page draws its inline styles and images and media written into
// it or served from this same place, nothing else), and its type is never
// guessed.
inline constexpr const char* kFileCsp =
    "sandbox; default-src 'none'; img-src 'self' data:; media-src 'self' data:; style-src 'unsafe-inline'";
inline constexpr const char* kNoSniff = "nosniff";

}  // namespace tessel::http
