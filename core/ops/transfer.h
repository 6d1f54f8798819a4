// The recursive routines shared by the jobs, sync and undo: copy_item,
// move_item and remove_path. Links are never recreated or followed into:
// a link to a file is copied as the file it points to, a link to a folder
// (and a pipe, socket or device) is refused with a message. Targets are
// always created exclusively, so nothing that appears meanwhile is overwritten.
#pragma once

#include <optional>
#include <string>

#include "core/ops/job_progress.h"
#include "base/result.h"
#include "core/ops/undo_entry.h"
#include "platform/dir_handle.h"
#include "platform/fs.h"

namespace tessel {

// Files of this size or more are copied in blocks with a cancel check
// between them; smaller ones in one go.
inline constexpr uint64_t kBlockCopyThreshold = 8ull << 20;
inline constexpr uint64_t kCopyBlock = 1ull << 20;

// Copies `from` to `to` (which must not exist), advancing `progress` by the
// bytes copied. A file is written without its name and named only when
// complete, so a failed or cancelled file copy leaves nothing at `to`. On
// failure, `made` (when given) tells whether `to` exists because of this
// call (a folder the copy made before it failed inside).
Status<std::string> copy_item(const std::string& from, const std::string& to, JobProgress& progress,
                              bool* made = nullptr);

// copy_item into the child `name` of the open folder `into` (whose path,
// for messages, makes `to`): the copy is made there whatever the path that
// named the folder leads to meanwhile.
Status<std::string> copy_item_into(const std::string& from, const platform::DirHandle& into, const std::string& name,
                                   const std::string& to, JobProgress& progress, bool* made = nullptr);

// copy_item_into from the child `from_name` of the open folder `from_dir`
// (whose path, for messages, is `from`): works at any depth.
Status<std::string> copy_child_into(const platform::DirHandle& from_dir, const std::string& from_name,
                                    const std::string& from, const platform::DirHandle& into,
                                    const std::string& name, const std::string& to, JobProgress& progress,
                                    bool* made = nullptr);

// move_item between the children of two open folders (`from` and `to` are
// the paths its messages show): a rename, else a copy, flushed to disk,
// then the source removed.
Status<std::string> move_child(const platform::DirHandle& from_dir, const std::string& from_name,
                               const std::string& from, const platform::DirHandle& into, const std::string& name,
                               const std::string& to, JobProgress& progress);

// Renames `from` to `to`, or copies then removes `from` when a rename is not
// possible (another volume); the copy is flushed to disk before `from` goes. If the copy worked but `from` cannot be
// removed, both stay and the error names `from`; if the copy failed, what
// it made is removed again.
Status<std::string> move_item(const std::string& from, const std::string& to, JobProgress& progress);

// The stamp of what is at `path` now (nothing when it can't be read).
std::optional<MadeStamp> stamp_of(const std::string& path);
// The same of the child `name` of the open folder `dir`.
std::optional<MadeStamp> stamp_of_child(const platform::DirHandle& dir, const std::string& name);

// True when the item at `path` is not as `stamp` describes it: another
// object, another size or last-write time, or changed (ctime) since, it or
// anything below it.
bool changed_since(const std::string& path, const MadeStamp& stamp);

// Removes a file or link itself, or a folder with everything below it,
// never following links.
platform::SysResult<Ok> remove_path(const std::string& path);

}  // namespace tessel
