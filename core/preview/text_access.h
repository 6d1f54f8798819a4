// Looking at and changing a file's content for the preview and the editor:
// the head of a file as text, a window of raw bytes, and saving text back.
// Nothing is kept open between calls; every call may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace tessel {

// The head of a file: the bytes read from its start and its length from its
// metadata (0 when unknown).
struct FileHead {
  std::string bytes;
  uint64_t size = 0;
};

// Reads from the start until `max` bytes were read or the file ends.
// Failure to open: io_error_message with the path; failure while reading:
// the error's own text.
Result<FileHead> read_head(const std::string& path, uint64_t max);

// The result of read_text, in the order of its JSON record.
struct TextHead {
  std::string text;      // empty for binary content
  std::string encoding;  // an encoding label (see encodings.h), "binary" for binary content
  bool truncated = false;
  bool binary = false;
  uint64_t size = 0;
};

Result<TextHead> read_text(const std::string& path, uint64_t max);

// Saves `text` in the encoding named by the label (UTF-16 LE and UTF-8 with
// a mark keep theirs; every other label writes plain UTF-8). The old content
// stays whole when the save fails. Failure: io_error_message with the path.
Result<Ok> write_text(const std::string& path, const std::string& text, const std::string& encoding);

// At most this many bytes per read_hex call.
inline constexpr uint64_t kHexCap = 1024 * 1024;

struct HexChunk {
  uint64_t offset = 0;
  std::string bytes;  // written as a list of numbers 0–255
  uint64_t size = 0;
};

Result<HexChunk> read_hex(const std::string& path, uint64_t offset, uint64_t len);

}  // namespace tessel
