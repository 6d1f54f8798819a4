// The words of office documents for the preview: Office Open XML and
// OpenDocument files (ZIP archives whose text lives in a few XML members)
// and RTF files.
#pragma once

#include <string>

#include "base/result.h"

namespace tessel {

// Members bigger than this (uncompressed) are skipped as unreadable, so a
// small hostile file cannot make us hold gigabytes in memory.
inline constexpr uint64_t kOfficeMemberCap = 256ull * 1024 * 1024;

// The RTF reader looks at no more than this.
inline constexpr uint64_t kRtfHeadCap = 32ull * 1024 * 1024;

// The document's plain text. A file named *.rtf is read as RTF; every other
// file as a ZIP-based document. Failures: the io_error_message of the file;
// "This document is damaged or isn't an Office file." when it is not a ZIP
// archive; "No readable text was found in this document." when it holds none
// of the text members. A member that can't be read counts as empty.
Result<std::string> office_text(const std::string& path);

}  // namespace tessel
