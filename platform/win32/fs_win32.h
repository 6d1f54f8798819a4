// Windows internals shared by the files of platform/win32: attributes read
// from an open handle, and the link rule.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/fs.h"

namespace tessel::platform::win32 {

// A reparse tag with this bit names another item: symbolic links and
// junctions. Other reparse points (cloud placeholders, deduplicated files)
// are plain files and folders.
inline constexpr DWORD kNameSurrogateBit = 0x20000000;

// ERROR_STOPPED_ON_SYMLINK, which not every SDK names: a link met where
// none may be followed.
inline constexpr int kStoppedOnLink = 681;

inline bool is_link(DWORD attributes, DWORD reparse_tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (reparse_tag & kNameSurrogateBit) != 0;
}

// A file time (100 ns ticks since 1601) as seconds and nanoseconds since
// 1970; unknown when zero.
FileTime file_time(int64_t ticks);
// The inverse: 0 (leave as it is) for an unknown time.
int64_t file_ticks(const FileTime& time);

// The error of the last failed call.
SysError last_error();

// Opens `path` (a file_path) to read its attributes only: never blocked by
// another program's sharing, never following a link with FollowLinks::No.
HANDLE open_for_attributes(const std::wstring& path, FollowLinks follow);

// The attributes of the open object; `follow` tells whether it was opened
// through its links (then it is never a link itself).
SysResult<NodeInfo> info_of_handle(HANDLE h, FollowLinks follow);

// The path the system gives the open object now, in the form the user
// knows ("C:\\…", "\\\\server\\share\\…"); nullopt when it can't tell.
std::optional<std::string> path_of_handle(HANDLE h);

// The attributes of `path`, with the link rule: without following, a
// reparse point with the name-surrogate bit is a link.
SysResult<NodeInfo> info_of_path(const std::wstring& path, FollowLinks follow);

}  // namespace tessel::platform::win32
