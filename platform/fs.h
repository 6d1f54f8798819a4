// The file-system facilities the backend needs, behind one interface.
// Only platform/ talks to the operating system; everything above works with
// these values. Errors come back as SysError, converted from the system's
// error code in exactly one place per platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
};

enum class FollowLinks { No, Yes };

// Reads the attributes of `path`; with FollowLinks::No a link describes itself.
SysResult<NodeInfo> node_info(const std::string& path, FollowLinks follow);

// An open folder, read one name at a time. Names are the system's bytes.
// Attributes of a child are read relative to the open folder, so a listing
// pays for one lookup per object, not one path resolution.
class FolderReader {
 public:
  static SysResult<std::unique_ptr<FolderReader>> open(const std::string& path);
  virtual ~FolderReader() = default;

  // The next name ("." and ".." never appear); nullopt at the end. An error
  // of the enumeration itself is reported as an error; the caller may go on.
  virtual std::optional<SysResult<std::string>> next() = 0;
  // Calls `visit` with every name left, in the system's order, without a
  // string per name. False when the enumeration failed part way (the names
  // before the failure were visited).
  virtual bool read_names(const std::function<void(std::string_view)>& visit) = 0;
  virtual SysResult<NodeInfo> child_info(const std::string& name, FollowLinks follow) = 0;
  // The attributes a listing shows of a child: its type, size, modification
  // and creation times and read-only bit (device, inode and change time are
  // not asked for, and a network file system answers from what it holds).
  // Safe to call from several threads at once.
  virtual SysResult<NodeInfo> child_entry_info(const char* name, FollowLinks follow) const = 0;
};

// True for a kernel pseudo file system (proc, sysfs, devpts, cgroup, …):
// walks never enter these, as they stand for system internals, not files.
bool is_pseudo_filesystem(const std::string& folder);

// The path separator of this platform's path texts.
inline constexpr char kSeparator = '/';
bool is_separator(char c);

// True when `path` names an item from the root of the file system (on this
// platform, it starts with "/"), not relative to a working folder.
bool is_absolute_path(std::string_view path);

}  // namespace tessel::platform
