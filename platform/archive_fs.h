// File-system helpers of the archive tool: the temporary folder, folders
// made with their parents, a private folder for extracted members, and the
// small steps around a written archive.
#pragma once

#include <string>

#include "platform/file_ops.h"  // make_folders, remove_file
#include "platform/fs.h"

namespace tessel::platform {

// The system's temporary folder: $TMPDIR when set and not empty, else /tmp.
std::string temp_folder();

// Makes sure `path` is a folder that only we can enter: created with mode
// 0700 when missing (its parent must exist); when present it must be a real
// folder (not a link) owned by us, and its mode is narrowed to 0700. A
// shared temporary folder otherwise lets another user swap in a link or read
// what we extract.
SysResult<Ok> make_private_folder(const std::string& path);

// True when something exists at `path` (following links).
bool path_exists(const std::string& path);

// The path of a name in `folder` that nothing uses yet, made of `prefix`,
// 16 random hexadecimal digits, "-" and `suffix`. The name is not reserved.
std::string unused_name(const std::string& folder, const std::string& prefix, const std::string& suffix);

SysResult<Ok> rename_path(const std::string& from, const std::string& to);

}  // namespace tessel::platform
