// Copying a folder tree: a visitor of the tree walk that makes each copied
// folder relative to the open handle of the copy of its parent, and writes
// each file relative to it too. A folder of the target swapped for a link
// while the copy runs can't send anything outside the target: the copy goes
// on in the folder it made, or fails with a message.
#pragma once

#include <string>

#include "base/result.h"
#include "core/ops/job_progress.h"
#include "platform/dir_handle.h"

namespace tessel {

// Copies the folder `from` as the new folder `name` of the open folder
// `into` (the new folder's path, for messages: `to`), advancing `progress`
// by the bytes copied. `made` is set once the new folder exists, also when
// the copy fails inside it. Links are never recreated: a link to a file is
// copied as that file, a link to a folder and a pipe, socket or device are
// refused with a message. Works at any depth.
Status<std::string> copy_folder_into(const std::string& from, const platform::DirHandle& into, const std::string& name,
                                     const std::string& to, JobProgress& progress, bool& made);
// The same for the child folder `from_name` of the open folder `from_dir`
// (a path when `from_dir` is null); `from` is its path, for messages.
Status<std::string> copy_folder_into(const platform::DirHandle* from_dir, const std::string& from_name,
                                     const std::string& from, const platform::DirHandle& into,
                                     const std::string& name, const std::string& to, JobProgress& progress,
                                     bool& made);

// Copies one file (a link: the file it points to) given by `from_dir` and
// `from_name` (or the path `from_name` when `from_dir` is null) to the child
// `name` of `into`; `from` and `to` are the paths its messages show. The
// copy carries its name only once complete: a failure or a cancel leaves
// nothing under it. `made` is set when it is in place.
Status<std::string> copy_file_into(const platform::DirHandle* from_dir, const std::string& from_name,
                                   const platform::DirHandle& into, const std::string& name, const std::string& from,
                                   const std::string& to, JobProgress& progress, bool& made);

// The refusals of what a copy never makes.
std::string link_to_folder_text(const std::string& path);
std::string special_file_text(const std::string& path);

}  // namespace tessel
