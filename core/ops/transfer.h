// The recursive routines shared by the jobs, sync and undo: copy_item,
// move_item and remove_path. Links are never recreated or followed into:
// a link to a file is copied as the file it points to, a link to a folder
// (and a pipe, socket or device) is refused with a message. Targets are
// always created exclusively, so nothing that appears meanwhile is overwritten.
#pragma once

#include <string>

#include "core/ops/job_progress.h"
#include "base/result.h"
#include "platform/fs.h"

namespace tessel {

// Files of this size or more are copied in blocks with a cancel check
// between them; smaller ones in one go.
inline constexpr uint64_t kBlockCopyThreshold = 8ull << 20;
inline constexpr uint64_t kCopyBlock = 1ull << 20;

// Copies `from` to `to` (which must not exist), advancing `progress` by the
// bytes copied. On failure, `made` (when given) tells whether `to` exists
// because of this call: a cancelled or failed small-file copy removes its
// partial file, a failed big-file copy leaves it (and says so through `made`).
Status<std::string> copy_item(const std::string& from, const std::string& to, JobProgress& progress,
                              bool* made = nullptr);

// Renames `from` to `to`, or copies then removes `from` when a rename is not
// possible (another volume). If the copy worked but `from` cannot be
// removed, both stay and the error names `from`; if the copy failed, what
// it made is removed again.
Status<std::string> move_item(const std::string& from, const std::string& to, JobProgress& progress);

// Removes a file or link itself, or a folder with everything below it,
// never following links.
platform::SysResult<Ok> remove_path(const std::string& path);

}  // namespace tessel
