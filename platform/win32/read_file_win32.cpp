// Regular files opened for reading on Windows. The object is opened for
// its attributes first, without following a link, so that a device or a
// pipe is refused before it is ever opened for reading.

#include <windows.h>

#include <utility>

#include "platform/dir_handle.h"
#include "platform/read_file.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/nt_open.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// What the open file is: a regular file, a folder or something else.
SysResult<ReadFile> checked(HANDLE h, SysResult<ReadFile> (*make)(HANDLE, const NodeInfo&)) {
  auto info = win32::info_of_handle(h, FollowLinks::Yes);
  if (!info) {
    CloseHandle(h);
    return fail(std::move(info).error());
  }
  if (info->type == NodeType::Folder || GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return fail(info->type == NodeType::Folder ? error_from_code(ERROR_DIRECTORY)
                                               : error_with_text(kSpecialFileText));
  }
  return make(h, *info);
}

}  // namespace

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ != kNoHandle) CloseHandle(as_handle(fd_));
    fd_ = std::exchange(other.fd_, kNoHandle);
    size_ = other.size_;
    version_ = other.version_;
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ != kNoHandle) CloseHandle(as_handle(fd_));
}

SysResult<ReadFile> ReadFile::open_at(NativeHandle dir, const char* path, Seen) {
  HANDLE h = INVALID_HANDLE_VALUE;
  if (dir == kNoHandle) {
    const std::wstring wide = win32::file_path(path);
    h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  } else {
    win32::NtOpen how{GENERIC_READ, win32::NtItem::Any, win32::NtCreate::Open, FollowLinks::Yes};
    auto opened = win32::open_relative(as_handle(dir), path, how);
    if (!opened) return fail(std::move(opened).error());
    h = *opened;
  }
  return checked(h, [](HANDLE h, const NodeInfo& info) -> SysResult<ReadFile> {
    OpenedVersion version{info.modified.sec, info.modified.nsec, info.inode};
    return ReadFile(reinterpret_cast<intptr_t>(h), info.size, version);
  });
}

SysResult<ReadFile> ReadFile::open(const std::string& path, Seen seen) {
  if (path.empty()) return fail(error_from_code(ERROR_FILE_NOT_FOUND));
  // A path names a device ("NUL", "COM1", "\\.\pipe\x") without being one
  // on the disk: such names are refused before they are opened.
  auto info = node_info(path, FollowLinks::Yes);
  if (!info) return fail(std::move(info).error());
  if (info->type == NodeType::Folder) return fail(error_from_code(ERROR_DIRECTORY));
  if (info->type != NodeType::File) return fail(error_with_text(kSpecialFileText));
  return open_at(kNoHandle, path.c_str(), seen);
}

SysResult<ReadFile> ReadFile::open_child(const DirHandle& dir, const std::string& name, Seen seen) {
  return open_at(dir.handle(), name.c_str(), seen);
}

SysResult<size_t> ReadFile::read(void* buffer, size_t n) {
  DWORD got = 0;
  const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  if (!::ReadFile(as_handle(fd_), buffer, ask, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return size_t{0};
    return fail(win32::last_error());
  }
  return static_cast<size_t>(got);
}

SysResult<size_t> ReadFile::read_at(uint64_t offset, void* buffer, size_t n) const {
  // An overlapped offset on a synchronous handle moves its position; the
  // position is put back so that read() goes on where it was.
  LARGE_INTEGER here{}, zero{};
  SetFilePointerEx(as_handle(fd_), zero, &here, FILE_CURRENT);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  BOOL ok = ::ReadFile(as_handle(fd_), buffer, ask, &got, &at);
  DWORD error = ok ? 0 : GetLastError();
  SetFilePointerEx(as_handle(fd_), here, nullptr, FILE_BEGIN);
  if (!ok && error != ERROR_HANDLE_EOF) return fail(error_from_code(static_cast<int>(error)));
  return static_cast<size_t>(got);
}

NativeHandle ReadFile::release() { return std::exchange(fd_, kNoHandle); }

SysResult<size_t> ReadFile::read_full(void* buffer, size_t n) {
  size_t total = 0;
  auto* p = static_cast<char*>(buffer);
  while (total < n) {
    auto got = read(p + total, n - total);
    if (!got) return fail(std::move(got).error());
    if (*got == 0) break;
    total += *got;
  }
  return total;
}

}  // namespace tessel::platform
