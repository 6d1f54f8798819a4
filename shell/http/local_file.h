// Local files for the page: the file route of `tessel serve`, the window's
// media route and its asset: scheme all open files through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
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
  // Only regular files are opened: the file is opened non-blocking (so a
  // FIFO cannot hang us) and checked with fstat before anything is read.
  static Result<LocalFile, FileError> open(const std::string& path);

  LocalFile(LocalFile&& other) noexcept;
  LocalFile& operator=(LocalFile&& other) noexcept;
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  ~LocalFile();

  uint64_t size() const { return stamp_.size; }
  // Size, time and identity at opening, for the cache validators.
  const FileStamp& stamp() const { return stamp_; }
  // Reads up to `len` bytes at `offset`; the count read, or -1 on failure.
  long read_at(uint64_t offset, char* buf, size_t len) const;
  // Gives up ownership of the descriptor (for streams that close it).
  int release();

 private:
  LocalFile(int fd, const FileStamp& stamp) : fd_(fd), stamp_(stamp) {}
  int fd_ = -1;
  FileStamp stamp_;
};

// The content type for a file name, by its extension; octet-stream when
// unknown. Text types carry no charset: the file's own bytes decide.
std::string_view content_type_for(std::string_view name);

// Headers every local-file response carries: the file can never run
// script with the page's rights, and its type is never guessed.
inline constexpr const char* kFileCsp = "sandbox";
inline constexpr const char* kNoSniff = "nosniff";

}  // namespace tessel::http
