// Opening an item by its name relative to an open folder, the way the
// folder handle of platform/dir_handle.h works on POSIX with openat: no
// path is resolved again, so a folder renamed or swapped meanwhile can't
// redirect the open, and depth is not limited by the length of paths.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/fs.h"

namespace tessel::platform::win32 {

enum class NtItem { Any, Folder, File };
enum class NtCreate { Open, CreateNew };

struct NtOpen {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES;
  NtItem item = NtItem::Any;
  NtCreate create = NtCreate::Open;
  FollowLinks follow = FollowLinks::No;
  ULONG attributes = 0;  // FILE_ATTRIBUTE_* of a created item
};

// Opens the child `name` (UTF-8) of the folder `root` as `how` says; a
// synchronous handle, shared for reading, writing and deleting. The error is
// the Windows error (as GetLastError would give it).
SysResult<HANDLE> open_relative(HANDLE root, std::string_view name, const NtOpen& how);

}  // namespace tessel::platform::win32
