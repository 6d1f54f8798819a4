// The file-system facilities the backend needs, behind one interface.
// Only platform/ talks to the operating system; everything above works with
// these values. Errors come back as SysError, converted from the system's
// error code in exactly one place per platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tessel::platform {

enum class ErrorKind { NotFound, PermissionDenied, AlreadyExists, Other };

struct SysError {
  ErrorKind kind = ErrorKind::Other;
  int code = 0;       // the system's error number; 0 when there is none
  std::string text;   // the system's message for `code`, or our own text
};

// Builds the SysError for a system error number (errno on POSIX).
SysError error_from_code(int code);
// An error that carries no system code (shown as its text alone).
SysError error_with_text(std::string text);

template <class T>
using SysResult = Result<T, SysError>;

// Seconds and nanoseconds since 1970-01-01 UTC; `known` false when the
// file system cannot supply the time (for example a missing birth time).
struct FileTime {
  int64_t sec = 0;
  int64_t nsec = 0;
  bool known = false;
};

enum class NodeType { File, Folder, Link, Other };

// What the backend needs to know of one file-system object.
struct NodeInfo {
  NodeType type = NodeType::Other;
  uint64_t size = 0;
  FileTime modified;
  FileTime created;
  bool readonly = false;  // the owner's write bit is clear
  uint64_t device = 0;    // the file system it lives on; a change marks a mount point
  uint64_t inode = 0;     // with `device`, the object's identity
  FileTime changed;       // the last change of content or attributes (ctime)
  bool mount_root = false;  // the root of a mount (a bind mount of a folder included)
  // The Windows hidden and system attributes; always false on POSIX, where
  // a name starting with a dot is what hides an item.
  bool hidden = false;
  bool system = false;
};

enum class FollowLinks { No, Yes };

// Reads the attributes of `path`; with FollowLinks::No a link describes itself.
SysResult<NodeInfo> node_info(const std::string& path, FollowLinks follow);

// True for a kernel pseudo file system (proc, sysfs, devpts, cgroup, …):
// walks never enter these, as they stand for system internals, not files.
bool is_pseudo_filesystem(const std::string& folder);

// The path separator of this platform's path texts (Windows also takes "/").
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif
bool is_separator(char c);

// True when `path` names an item from the root of the file system (on
// POSIX, it starts with "/"; on Windows, a drive letter, a colon and a
// separator, or a share "\\server\share"), not relative to a working folder.
bool is_absolute_path(std::string_view path);

}  // namespace tessel::platform
