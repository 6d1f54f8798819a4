// Tessel's state records on Windows, below the user's local application
// data (the profile's own, which other users can't reach).

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/file_ops.h"
#include "platform/state_fs.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

// Everything before the last slash or backslash, "." when there is none: "C:\a\b.json" gives
// "C:\a".
std::string folder_of(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// Loops because WriteFile may write fewer bytes than asked; each request is capped at 2^30 bytes
// so it fits a DWORD.
SysResult<Ok> write_all(HANDLE h, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
    if (!WriteFile(h, bytes.data() + done, ask, &n, nullptr)) return fail(win32::last_error());
    done += n;
  }
  return Ok{};
}

// The creation time of process `pid`, in 100 ns ticks, while it runs.
std::optional<uint64_t> start_time(uint64_t pid) {
  // Limited query rights are enough for the times and the exit code; a failed open, with no such
  // process or no access, gives no value.
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!p) return std::nullopt;
  FILETIME created, ended, kernel, user;
  DWORD code = 0;
  std::optional<uint64_t> out;
  if (GetProcessTimes(p, &created, &ended, &kernel, &user) && GetExitCodeProcess(p, &code) && code == STILL_ACTIVE) {
    // The two 32-bit halves of the FILETIME joined into one 64-bit tick count.
    out = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  }
  CloseHandle(p);
  return out;
}

// Append-only access with reads shared; FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not its
// target.
HANDLE open_append(const std::string& path, DWORD disposition) {
  return CreateFileW(win32::file_path(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// Falls back from LOCALAPPDATA to the profile's AppData\Local, and then to a fixed folder on C:.
std::string state_folder() {
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) {
    return win32::to_utf8(local) + "\\Tessel\\State";
  }
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile) {
    return win32::to_utf8(profile) + "\\AppData\\Local\\Tessel\\State";
  }
  return "C:\\Tessel\\State";
}

ProcessIdentity this_process() {
  const uint64_t pid = GetCurrentProcessId();
  // The start time is 0 when this process's own times can't be read.
  return ProcessIdentity{pid, start_time(pid).value_or(0)};
}

// Pid and creation time must both match, so a reused pid with a different start time isn't the
// same process.
bool process_running(const ProcessIdentity& process) {
  auto start = start_time(process.pid);
  return start && *start == process.start;
}

// True for any process running under this pid, whatever its start time.
bool pid_in_use(uint64_t pid) { return start_time(pid).has_value(); }

// CREATE_NEW fails when the file exists, so nothing is overwritten, and share mode 0 keeps other
// opens out while writing; a failed write or flush deletes the partial file.
SysResult<Ok> write_durable(const std::string& path, const std::string& bytes) {
  if (auto made = make_folders(folder_of(path)); !made) return made;
  const std::wstring wide = win32::file_path(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  auto written = write_all(h, bytes);
  if (written && !FlushFileBuffers(h)) written = fail(win32::last_error());
  CloseHandle(h);
  if (!written) DeleteFileW(wide.c_str());
  return written;
}

// MOVEFILE_REPLACE_EXISTING lets the new file take the old one's name in one step; when the move
// fails the target is left as it was.
SysResult<Ok> replace_durable(const std::string& from, const std::string& to) {
  // Write-through: the move answers once the folder entry is on the disk.
  if (!MoveFileExW(win32::file_path(from).c_str(), win32::file_path(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(win32::last_error());
  }
  return Ok{};
}

namespace {

HANDLE open_lock_file(const std::string& path) {
  // Shared for reading and writing: every process opens the one file and
  // the byte-range lock below is what they wait on.
  return CreateFileW(win32::file_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// The missing folders are made only after a first open fails with ERROR_PATH_NOT_FOUND, and then
// the open is tried once more.
SysResult<StateLock> StateLock::take(const std::string& path) {
  HANDLE h = open_lock_file(path);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    if (auto made = make_folders(folder_of(path)); !made) return fail(made.error());
    h = open_lock_file(path);
  }
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  // A link (or any reparse point) in the lock file's place is refused: the
  // open above took the link itself, never what it points to.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    return fail(error_from_code(ERROR_CANT_ACCESS_FILE));
  }
  // The whole file's range, exclusively, waiting for the holder to let go;
  // the system drops it when the handle closes or the process ends.
  OVERLAPPED at{};
  // A length of MAXDWORD:MAXDWORD from offset 0 spans the whole 64-bit range, past the file's end
  // too; without LOCKFILE_FAIL_IMMEDIATELY the call blocks until the range is free.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
    SysError e = win32::last_error();
    CloseHandle(h);
    return fail(std::move(e));
  }
  // The handle is kept as an integer; the destructor skips a handle_ of -1.
  return StateLock(reinterpret_cast<intptr_t>(h));
}

// Unlocks the same full range that take() locked, then closes the handle.
StateLock::~StateLock() {
  if (handle_ != -1) {
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_));
    OVERLAPPED at{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
    CloseHandle(h);
  }
}

// OPEN_EXISTING: the file must already be there, and each append is flushed to disk before
// returning.
SysResult<Ok> append_durable(const std::string& path, const std::string& bytes) {
  HANDLE h = open_append(path, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  auto written = write_all(h, bytes);
  if (written && !FlushFileBuffers(h)) written = fail(win32::last_error());
  CloseHandle(h);
  return written;
}

// Reads in 64 KiB pieces until ReadFile reports 0 bytes; there is no size limit here, so callers
// such as read_own_record check sizes themselves.
SysResult<std::string> read_small_file(const std::string& path) {
  HANDLE h = CreateFileW(win32::file_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      SysError e = win32::last_error();
      CloseHandle(h);
      return fail(std::move(e));
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  CloseHandle(h);
  return out;
}

Result<std::string, std::string> read_own_record(const std::string& path, uint64_t max_bytes) {
  // The state folder is below the user's profile, which only the user (and
  // the system's administrators) can write: what is there is the user's.
  // Links and anything but a plain file are refused unopened.
  auto info = node_info(path, FollowLinks::No);
  if (!info) return fail(info.error().text);
  if (info->type != NodeType::File) return fail(std::string("not a regular file"));
  if (info->size > max_bytes) return fail(std::string("larger than any record Tessel writes"));
  auto bytes = read_small_file(path);
  if (!bytes) return fail(bytes.error().text);
  // Checked again after reading because the file can grow between node_info and the read.
  if (bytes->size() > max_bytes) return fail(std::string("larger than any record Tessel writes"));
  return std::move(*bytes);
}

// Answers a reason when `folder` isn't a folder, checked without following links; nullopt means it
// passed.
std::optional<std::string> not_private_folder(const std::string& folder) {
  auto info = node_info(folder, FollowLinks::No);
  if (!info) return info.error().text;
  if (info->type != NodeType::Folder) return std::string("not a folder");
  return std::nullopt;
}

// Like append_durable, but makes the file and its folders when they are missing, and doesn't
// flush.
SysResult<Ok> append_record(const std::string& path, const std::string& bytes) {
  HANDLE h = open_append(path, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    if (auto made = make_folders(folder_of(path)); !made) return made;
    h = open_append(path, OPEN_ALWAYS);
  }
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  auto written = write_all(h, bytes);
  CloseHandle(h);
  return written;
}

// Named after pid and start time, e.g. pid 42 started at 7 gives "temporaries-42-7-0.journal", so
// a reused pid gets a different record.
std::string temporary_folders_record(const ProcessIdentity& who) {
  return "temporaries-" + std::to_string(who.pid) + "-" + std::to_string(who.start) + "-0.journal";
}

// Notes each folder once per process; the static set and mutex are shared by every thread of the
// process, so concurrent calls are serialised.
void note_temporary_folder(const std::string& folder) {
  static std::mutex mutex;
  static std::unordered_set<std::string> noted;
  std::lock_guard lock(mutex);
  if (!noted.insert(folder).second) return;
  // Built when the first new folder is noted and kept for the rest of the process.
  static const std::string record = state_folder() + "\\" + temporary_folders_record(this_process());
  // Each field is prefixed with its length: "ab" becomes "2:ab\n", so a folder name holding a
  // newline can't break the record.
  auto field = [](const std::string& v) { return std::to_string(v.size()) + ":" + v + "\n"; };
  // Only the first noted folder also writes the header line and the pid field.
  std::string text =
      noted.size() == 1 ? "tessel-temporaries 1\n" + field(std::to_string(GetCurrentProcessId())) : "";
  (void)append_record(record, text + field(folder));
}

// Adds the hidden attribute and keeps the others; nothing changes when the attributes can't be
// read or the item is already hidden.
void mark_hidden(const std::string& path) {
  const std::wstring wide = win32::file_path(path);
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_HIDDEN)) SetFileAttributesW(wide.c_str(), a | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace tessel::platform
