// Windows file changes. Renames and removals go by handle: the item is
// opened relative to its folder's handle without following a link, then
// renamed (FileRenameInfo, never replacing) or marked for deletion
// (FileDispositionInfo) through that handle, so a link swapped in after a
// check is renamed or removed itself, never what it points to. Copies read
// and write in blocks (the job's loop between blocks is where it reports
// progress and sees a cancel) into a hidden temporary file in the target's
// folder, named at the end without replacing anything.

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/read_file.h"
#include "platform/state_fs.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/nt_open.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The second handle a verified copy was read back through.
void close_read_back_handle(NativeHandle& back) {
  if (back != kNoHandle) CloseHandle(as_handle(back));
  back = kNoHandle;
}

// ERROR_DIRECTORY_NOT_SUPPORTED: a folder where only a file may be.
constexpr int kDirectoryNotSupported = 336;

SysResult<Ok> status_of(BOOL ok) {
  if (!ok) return fail(win32::last_error());
  return Ok{};
}

// Marks the open item for deletion; a read-only file loses that attribute
// first (POSIX removes one without asking, and so does this call).
SysResult<Ok> delete_by_handle(HANDLE h) {
  FILE_DISPOSITION_INFO gone{TRUE};
  if (SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) return Ok{};
  DWORD error = GetLastError();
  FILE_BASIC_INFO basic{};
  if (error == ERROR_ACCESS_DENIED && GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) &&
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) {
      return Ok{};
    }
    error = GetLastError();
  }
  return fail(error_from_code(static_cast<int>(error)));
}

// Renames the open item to `name` in the folder `dir`, never replacing.
SysResult<Ok> rename_by_handle(HANDLE item, HANDLE dir, const std::string& name) {
  const std::wstring wide = win32::to_wide(name);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = dir;
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::copy(wide.begin(), wide.end(), info->FileName);
  // Straight to the system call: the Win32 wrapper takes the name for a
  // path of the current folder on some systems, which a root folder forbids.
  IO_STATUS_BLOCK io{};
  NTSTATUS status = NtSetInformationFile(item, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (status < 0) return fail(error_from_code(static_cast<int>(RtlNtStatusToDosError(status))));
  return Ok{};
}

win32::NtOpen open_item(ACCESS_MASK access) {
  return win32::NtOpen{access | FILE_READ_ATTRIBUTES, win32::NtItem::Any, win32::NtCreate::Open, FollowLinks::No};
}

// Removes the child `name` of `dir` and, for a folder (not a link to one),
// everything below it. Another volume mounted below is never entered.
SysResult<Ok> remove_below(const DirHandle& dir, const std::string& name, int depth) {
  auto h = win32::open_relative(as_handle(dir.handle()), name, open_item(DELETE));
  if (!h) return fail(std::move(h).error());
  auto info = win32::info_of_handle(*h, FollowLinks::No);
  if (info && info->type == NodeType::Folder) {
    auto sub = DirHandle::open_child(dir, name);
    if (!sub) {
      CloseHandle(*h);
      return fail(std::move(sub).error());
    }
    if ((*sub)->device() != dir.device() || depth > 4096) {
      CloseHandle(*h);
      return fail(error_from_code(ERROR_BUSY));
    }
    ChildList children;
    (*sub)->read_children(children);
    for (size_t i = 0; i < children.size(); ++i) {
      auto removed = remove_below(**sub, children.name(i), depth + 1);
      if (!removed) {
        CloseHandle(*h);
        return removed;
      }
    }
  }
  auto removed = delete_by_handle(*h);
  CloseHandle(*h);
  return removed;
}

// The folder holding `path` and the last component's name.
std::pair<std::string, std::string> split_path(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  std::string parent = path.substr(0, cut);
  if (parent.size() > 3 && is_separator(parent.back())) parent.pop_back();
  return {parent, path.substr(cut, end - cut)};
}

}  // namespace

SysResult<Ok> make_folder(const std::string& path) {
  return status_of(CreateDirectoryW(win32::file_path(path).c_str(), nullptr));
}

SysResult<Ok> make_folders(const std::string& path) {
  const std::wstring full = win32::file_path(path);
  // Each folder from the root down; one already there (as a folder) is fine.
  size_t root = full.rfind(L"\\\\?\\UNC\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1)
                : full.rfind(L"\\\\?\\", 0) == 0     ? 7
                                                     : 0;
  if (root == std::wstring::npos) return Ok{};
  for (size_t at = full.find(L'\\', root + 1);; at = full.find(L'\\', at + 1)) {
    const std::wstring part = at == std::wstring::npos ? full : full.substr(0, at);
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
      DWORD error = GetLastError();
      DWORD a = GetFileAttributesW(part.c_str());
      if (error != ERROR_ALREADY_EXISTS || a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        return fail(error_from_code(static_cast<int>(error)));
      }
    }
    if (at == std::wstring::npos) return Ok{};
  }
}

SysResult<Ok> create_new_file(const std::string& path) {
  HANDLE h = CreateFileW(win32::file_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  CloseHandle(h);
  return Ok{};
}

SysResult<Ok> rename_no_replace(const std::string& from, const std::string& to) {
  // Neither MOVEFILE_REPLACE_EXISTING nor MOVEFILE_COPY_ALLOWED: a taken
  // name fails, and so does another volume. A change of case alone renames
  // the item itself.
  return status_of(MoveFileExW(win32::file_path(from).c_str(), win32::file_path(to).c_str(), 0));
}

uint64_t process_id() { return GetCurrentProcessId(); }

SysResult<Ok> remove_empty_folder(const std::string& path) {
  return status_of(RemoveDirectoryW(win32::file_path(path).c_str()));
}

SysResult<Ok> remove_file(const std::string& path) {
  auto [parent, name] = split_path(path);
  auto dir = DirHandle::open(parent.empty() ? "." : parent, FollowLinks::Yes);
  if (!dir) return fail(std::move(dir).error());
  auto h = win32::open_relative(as_handle((*dir)->handle()), name, open_item(DELETE));
  if (!h) return fail(std::move(h).error());
  auto info = win32::info_of_handle(*h, FollowLinks::No);
  if (info && info->type == NodeType::Folder) {
    CloseHandle(*h);
    return fail(error_from_code(kDirectoryNotSupported));
  }
  auto removed = delete_by_handle(*h);
  CloseHandle(*h);
  return removed;
}

SysResult<Ok> remove_tree(const std::string& path) {
  auto [parent, name] = split_path(path);
  auto dir = DirHandle::open(parent.empty() ? "." : parent, FollowLinks::Yes);
  if (!dir) return fail(std::move(dir).error());
  return remove_below(**dir, name, 0);
}

SysResult<std::unique_ptr<DirHandle>> make_child_folder(const DirHandle& dir, const std::string& name) {
  win32::NtOpen how{FILE_LIST_DIRECTORY, win32::NtItem::Folder, win32::NtCreate::CreateNew, FollowLinks::No};
  auto made = win32::open_relative(as_handle(dir.handle()), name, how);
  if (!made) return fail(std::move(made).error());
  CloseHandle(*made);
  return DirHandle::open_child(dir, name);
}

SysResult<Ok> rename_child(const DirHandle& from, const std::string& from_name, const DirHandle& to,
                           const std::string& to_name) {
  auto h = win32::open_relative(as_handle(from.handle()), from_name, open_item(DELETE));
  if (!h) return fail(std::move(h).error());
  auto renamed = rename_by_handle(*h, as_handle(to.handle()), to_name);
  CloseHandle(*h);
  return renamed;
}

SysResult<Ok> remove_child(const DirHandle& dir, const std::string& name) { return remove_below(dir, name, 0); }

SysResult<Ok> remove_empty_child(const DirHandle& dir, const std::string& name) {
  auto h = win32::open_relative(as_handle(dir.handle()), name, open_item(DELETE));
  if (!h) return fail(std::move(h).error());
  // Only a real folder, and only an empty one: the system refuses to delete
  // a folder that still holds anything.
  auto info = win32::info_of_handle(*h, FollowLinks::No);
  if (!info || info->type != NodeType::Folder) {
    CloseHandle(*h);
    return fail(info ? error_from_code(ERROR_DIRECTORY) : std::move(info).error());
  }
  auto removed = delete_by_handle(*h);
  CloseHandle(*h);
  return removed;
}

SysResult<Ok> copy_folder_attributes(const DirHandle& from, const DirHandle& to) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(as_handle(from.handle()), FileBasicInfo, &basic, sizeof basic)) {
    return fail(win32::last_error());
  }
  HANDLE writable = ReOpenFile(as_handle(to.handle()), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS);
  if (writable == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  basic.ChangeTime.QuadPart = 0;  // the system's own
  basic.FileAttributes &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY;
  BOOL ok = SetFileInformationByHandle(writable, FileBasicInfo, &basic, sizeof basic);
  DWORD error = GetLastError();
  CloseHandle(writable);
  if (!ok) return fail(error_from_code(static_cast<int>(error)));
  return Ok{};
}

FileCopier::FileCopier(NativeHandle in, NativeHandle out, NativeHandle dir, std::string to, std::string temp,
                       uint32_t mode)
    : in_(in), out_(out), dir_(dir), to_(std::move(to)), temp_(std::move(temp)), mode_(mode) {}

FileCopier::~FileCopier() {
  discard();
  if (dir_ != kNoHandle) CloseHandle(as_handle(dir_));
}

FileCopier::CopyResult<std::unique_ptr<FileCopier>> FileCopier::open_at(const DirHandle* from,
                                                                        const std::string& from_name,
                                                                        const DirHandle& to,
                                                                        const std::string& to_name) {
  auto source = from != nullptr ? platform::ReadFile::open_child(*from, from_name) : platform::ReadFile::open(from_name);
  if (!source) return fail(Failure{Side::Source, std::move(source).error()});
  const uint64_t size = source->size_at_open();
  HANDLE in = as_handle(source->release());
  auto failed = [&](Side side, SysError e) -> CopyResult<std::unique_ptr<FileCopier>> {
    CloseHandle(in);
    return fail(Failure{side, std::move(e)});
  };
  // A big file's taken name is refused before a byte is copied; any name
  // taken meanwhile is refused when the copy is named.
  if (size >= (8u << 20) && to.child_size(to_name.c_str())) return failed(Side::Target, error_from_code(ERROR_FILE_EXISTS));
  HANDLE dir = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), as_handle(to.handle()), GetCurrentProcess(), &dir, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return failed(Side::Target, win32::last_error());
  }
  // The unfinished copy is hidden, and its folder noted before the name is
  // made, so that a killed process's copy is found and removed by the next start.
  if (auto folder = win32::path_of_handle(dir)) note_temporary_folder(*folder);
  HANDLE out = INVALID_HANDLE_VALUE;
  std::string temp;
  static std::atomic<uint64_t> counter{0};
  for (int attempt = 0;; ++attempt) {
    temp = ".tessel-copy-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    win32::NtOpen how{GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, win32::NtItem::File, win32::NtCreate::CreateNew,
                      FollowLinks::No, FILE_ATTRIBUTE_HIDDEN};
    auto made = win32::open_relative(dir, temp, how);
    if (made) {
      out = *made;
      break;
    }
    if (made.error().kind != ErrorKind::AlreadyExists || attempt > 100) {
      CloseHandle(dir);
      return failed(Side::Target, made.error());
    }
  }
  FILE_BASIC_INFO basic{};
  GetFileInformationByHandleEx(in, FileBasicInfo, &basic, sizeof basic);
  auto copier = std::unique_ptr<FileCopier>(new FileCopier(reinterpret_cast<intptr_t>(in),
                                                           reinterpret_cast<intptr_t>(out),
                                                           reinterpret_cast<intptr_t>(dir), to_name, temp,
                                                           static_cast<uint32_t>(basic.FileAttributes)));
  copier->size_ = size;
  copier->atime_ = win32::file_time(basic.LastAccessTime.QuadPart);
  copier->mtime_ = win32::file_time(basic.LastWriteTime.QuadPart);
  return copier;
}

FileCopier::CopyResult<uint64_t> FileCopier::copy_block(uint64_t max) {
  constexpr size_t kBuffer = 1 << 20;
  thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
  char* buf = buffer.get();
  const DWORD want = static_cast<DWORD>(std::min<uint64_t>(max, kBuffer));
  DWORD got = 0;
  if (!::ReadFile(as_handle(in_), buf, want, &got, nullptr) && GetLastError() != ERROR_HANDLE_EOF) {
    return fail(Failure{Side::Source, win32::last_error()});
  }
  DWORD written = 0;
  while (written < got) {
    DWORD w = 0;
    if (!WriteFile(as_handle(out_), buf + written, got - written, &w, nullptr)) {
      return fail(Failure{Side::Target, win32::last_error()});
    }
    written += w;
  }
  if (tap_ && got > 0) tap_(reinterpret_cast<const unsigned char*>(buf), got);
  copied_ += got;
  return static_cast<uint64_t>(got);
}

FileCopier::CopyResult<Ok> FileCopier::finish() {
  close_read_back_handle(back_);
  FILE_BASIC_INFO basic{};
  basic.LastAccessTime.QuadPart = win32::file_ticks(atime_);
  basic.LastWriteTime.QuadPart = win32::file_ticks(mtime_);
  // The attributes that describe the file (read-only, hidden, system,
  // archive); the temporary's own hidden mark goes.
  basic.FileAttributes =
      mode_ & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Written data reaches the disk before the copy takes the name; a failure
  // here is a failed write.
  if (!FlushFileBuffers(as_handle(out_))) {
    SysError e = win32::last_error();
    discard();
    return fail(Failure{Side::Target, std::move(e)});
  }
  auto named = rename_by_handle(as_handle(out_), as_handle(dir_), to_);
  if (!named) {
    discard();
    return fail(Failure{Side::Target, std::move(named).error()});
  }
  temp_.clear();
  // Read-only is set last: the handle was opened for writing before it.
  SetFileInformationByHandle(as_handle(out_), FileBasicInfo, &basic, sizeof basic);
  CloseHandle(as_handle(in_));
  CloseHandle(as_handle(out_));
  in_ = out_ = kNoHandle;
  return Ok{};
}

void FileCopier::discard() {
  close_read_back_handle(back_);
  if (out_ != kNoHandle && !temp_.empty()) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(as_handle(out_), FileDispositionInfo, &gone, sizeof gone);
  }
  if (in_ != kNoHandle) CloseHandle(as_handle(in_));
  if (out_ != kNoHandle) CloseHandle(as_handle(out_));
  in_ = out_ = kNoHandle;
  temp_.clear();
}

SysResult<Ok> flush_child_to_disk(const DirHandle& dir, const std::string& name) {
  auto h = win32::open_relative(as_handle(dir.handle()), name, open_item(FILE_READ_ATTRIBUTES));
  if (!h) return fail(std::move(h).error());
  auto info = win32::info_of_handle(*h, FollowLinks::No);
  // A folder's entries are the file system's own journaled metadata.
  if (info && info->type == NodeType::Folder) {
    CloseHandle(*h);
    return Ok{};
  }
  HANDLE writable = ReOpenFile(*h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               FILE_FLAG_OPEN_REPARSE_POINT);
  DWORD error = GetLastError();
  CloseHandle(*h);
  if (writable == INVALID_HANDLE_VALUE) {
    // A read-only file can't be opened for writing; it was flushed when made.
    return error == ERROR_ACCESS_DENIED ? SysResult<Ok>(Ok{}) : fail(error_from_code(static_cast<int>(error)));
  }
  BOOL ok = FlushFileBuffers(writable);
  error = GetLastError();
  CloseHandle(writable);
  if (!ok) return fail(error_from_code(static_cast<int>(error)));
  return Ok{};
}

SysResult<Ok> flush_to_disk(const std::string& path) {
  const std::wstring wide = win32::file_path(path);
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return fail(win32::last_error());
  // A folder's entries are the file system's own journaled metadata; the
  // bytes of its files were flushed as each copy was named.
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Ok{};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A read-only file can't be opened for writing; it was flushed when made.
    return GetLastError() == ERROR_ACCESS_DENIED ? SysResult<Ok>(Ok{}) : fail(win32::last_error());
  }
  BOOL ok = FlushFileBuffers(h);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok) return fail(error_from_code(static_cast<int>(error)));
  return Ok{};
}

}  // namespace tessel::platform
