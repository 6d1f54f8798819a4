/*
 * Wraps the platform's range reads and file replacement into the preview's results. read_head
 * takes the first bytes and the metadata length, read_text decides text or binary and decodes,
 * read_hex takes a capped window at any offset, and write_text encodes before replacing. Failures
 * become message strings.
 */
#include "core/preview/text_access.h"

#include <algorithm>

#include "core/entries/entry.h"
#include "core/preview/encodings.h"
#include "core/errors/error_text.h"
#include "platform/preview_io.h"

namespace tessel {

namespace {

std::string content_message(const platform::ContentError& e, const std::string& path) {
  // Only a failure to open names the path; a failure while reading gives just the error's text.
  if (e.stage == platform::IoStage::Open) return io_error_message(e.error, path);
  return error_text(e.error);
}

}  // namespace

Result<FileHead> read_head(const std::string& path, uint64_t max) {
  auto got = platform::read_file_range(path, 0, max);
  if (!got) return fail(content_message(got.error(), path));
  return FileHead{std::move(got->bytes), got->size};
}

Result<TextHead> read_text(const std::string& path, uint64_t max) {
  auto head = read_head(path, max);
  if (!head) return fail(head.error());
  TextHead out;
  out.size = head->size;
  if (!looks_like_text(head->bytes)) {
    out.encoding = kBinary;
    out.binary = true;
    return out;
  }
  DecodedText decoded = decode_text(head->bytes);
  out.text = std::move(decoded.text);
  out.encoding = decoded.encoding;
  // Truncated means fewer bytes came than the metadata length: max 0 on "hello" reads 0 of 5. An
  // unknown size of 0 never counts as cut.
  out.truncated = head->bytes.size() < head->size;
  return out;
}

Result<Ok> write_text(const std::string& path, const std::string& text, const std::string& encoding) {
  auto written = platform::replace_file_contents(path, encode_text(text, encoding));
  if (!written) return fail(io_error_message(written.error(), path));
  return Ok{};
}

Result<HexChunk> read_hex(const std::string& path, uint64_t offset, uint64_t len) {
  // The offset comes back as given. Past the end the bytes are empty while size still gives the
  // file's length.
  auto got = platform::read_file_range(path, offset, std::min(len, kHexCap));
  if (!got) return fail(content_message(got.error(), path));
  return HexChunk{offset, std::move(got->bytes), got->size};
}

}  // namespace tessel
