/*
 * Extracts plain text from office documents: a name with the rtf extension goes through
 * rtf_to_text, and everything else is opened as a ZIP archive through the codec table. The archive
 * path collects the names is_text_member accepts and sorts them with member_order. It then reads
 * each member whole, converts it with xml_to_text, and joins the results with blank lines and
 * slide headers. A member that cannot be read adds empty text rather than failing the document.
 */
#include "core/preview/office_text.h"

#include <memory>
#include <vector>

#include "core/codecs/codecs.h"
#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/preview/markup_text.h"
#include "core/preview/text_access.h"
#include "core/text/utf8.h"
#include "platform/preview_io.h"

namespace tessel {

namespace {

constexpr const char* kDamaged = "This document is damaged or isn't an Office file.";
constexpr const char* kNoText = "No readable text was found in this document.";

struct ZipCloser {
  const CodecTable* lib;
  void operator()(zip_t* z) const { lib->zip_discard(z); }
};
struct ZipFileCloser {
  const CodecTable* lib;
  void operator()(zip_file_t* f) const { lib->zip_fclose(f); }
};

// The member's bytes, read whole with its CRC checked by the reader; empty
// when it can't be read for any reason (encrypted, unknown compression,
// damaged, too big, not UTF-8).
std::string read_member_text(const CodecTable& lib, zip_t* zip, zip_uint64_t index) {
  zip_stat_t st;
  lib.zip_stat_init(&st);
  // A size that is known up front and over the cap is refused before any decompression. The read
  // loop still checks the cap, since the stated size may be absent.
  if (lib.zip_stat_index(zip, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > kOfficeMemberCap) {
    return {};
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(lib.zip_fopen_index(zip, index, 0), ZipFileCloser{&lib});
  if (!file) return {};
  std::string data;
  if (st.valid & ZIP_STAT_SIZE) data.reserve(static_cast<size_t>(st.size));
  char buf[65536];
  for (;;) {
    zip_int64_t n = lib.zip_fread(file.get(), buf, sizeof buf);
    if (n < 0) return {};  // damaged data or a CRC mismatch
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > kOfficeMemberCap) return {};
  }
  // Text that is not valid UTF-8 counts as unreadable, so xml_to_text only ever receives UTF-8 or
  // an empty string.
  if (!is_valid_utf8(data)) return {};
  return data;
}

Result<std::string> zip_document_text(const std::string& path) {
  auto fd = platform::open_read_descriptor(path);
  if (!fd) return fail(io_error_message(fd.error().error, path));
  auto codec = codecs();
  if (!codec) {
    platform::close_descriptor(*fd);
    return fail(codec.error());
  }
  const CodecTable& lib = **codec;
  int error = 0;
  // libzip's zip_fdopen takes over the descriptor only on success, which is why only the failure
  // paths close it by hand.
  std::unique_ptr<zip_t, ZipCloser> zip(lib.zip_fdopen(*fd, 0, &error), ZipCloser{&lib});
  if (!zip) {
    platform::close_descriptor(*fd);
    return fail(std::string(kDamaged));
  }
  zip_int64_t count = lib.zip_get_num_entries(zip.get(), 0);
  std::vector<std::string> names;
  std::vector<zip_uint64_t> indexes;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = lib.zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name && is_text_member(name)) {
      names.emplace_back(name);
      indexes.push_back(static_cast<zip_uint64_t>(i));
    }
  }
  if (names.empty()) return fail(std::string(kNoText));

  std::string out;
  size_t number = 0;
  for (size_t k : member_order(names)) {
    ++number;
    // The header number is the member's position among all sorted text members. Slides named 1, 2
    // and 10 therefore get headers 1, 2 and 3.
    if (names[k].rfind("ppt/slides/", 0) == 0) out += "\n--- Slide " + std::to_string(number) + " ---\n";
    out += xml_to_text(read_member_text(lib, zip.get(), indexes[k]));
    out += "\n\n";
  }
  // Trimming drops the newline before the first slide header and the blank lines after the last
  // member.
  return std::string(trim_white_space(out));
}

}  // namespace

Result<std::string> office_text(const std::string& path) {
  if (extension_of(display_name(path)) == "rtf") {
    auto head = read_head(path, kRtfHeadCap);
    if (!head) return fail(head.error());
    return rtf_to_text(lossy_utf8(head->bytes));
  }
  return zip_document_text(path);
}

}  // namespace tessel
