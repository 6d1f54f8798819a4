// POSIX internals of platform/read_file.h, for the other POSIX files that
// open files to read them (the file copier, the preview reads).
#pragma once

#include <sys/stat.h>

#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel::platform {

// Opens `path` (relative to the folder `dirfd`, or AT_FDCWD) read-only as a
// regular file, the checks of ReadFile included; `st` gets its attributes.
// The caller owns the descriptor.
SysResult<int> open_regular(int dirfd, const char* path, Seen seen, struct stat& st);

// The descriptor of an open folder handle.
inline int dir_fd(const DirHandle& dir) { return static_cast<int>(dir.handle()); }

}  // namespace tessel::platform
