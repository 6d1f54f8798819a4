// Content reads and the text editor's save on Windows. A save writes the
// new text to a hidden temporary file beside the old one and then puts it
// in the old one's place with ReplaceFileW, which keeps the old file's
// attributes, security and identity; a read-only file, or a folder where
// no temporary file may be made, is rewritten in place after its new
// length was reserved.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/preview_io.h"
#include "platform/read_file.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

ContentError open_error(SysError e) { return ContentError{IoStage::Open, std::move(e)}; }
ContentError read_error(SysError e) { return ContentError{IoStage::Read, std::move(e)}; }

// A folder fails at the read stage, as reading it would.
Result<ReadFile, ContentError> open_checked(const std::string& path) {
  auto file = ReadFile::open(path);
  if (!file) {
    SysError e = std::move(file).error();
    if (e.code == ERROR_DIRECTORY) return fail(read_error(std::move(e)));
    return fail(open_error(std::move(e)));
  }
  return std::move(*file);
}

bool write_all(HANDLE h, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
    if (!WriteFile(h, bytes.data() + done, ask, &n, nullptr)) return false;
    done += n;
  }
  return true;
}

SysResult<Ok> write_in_place(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return fail(error_with_text(kSpecialFileText));
  }
  // The new length first: on a full disk this fails before a byte of the
  // old content is overwritten.
  LARGE_INTEGER length;
  length.QuadPart = static_cast<LONGLONG>(bytes.size());
  FILE_END_OF_FILE_INFO end{length};
  bool ok = bytes.size() == 0 || SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
  LARGE_INTEGER zero{};
  ok = ok && SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && write_all(h, bytes) &&
       SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) && FlushFileBuffers(h);
  SysError e = ok ? SysError{} : win32::last_error();
  CloseHandle(h);
  if (!ok) return fail(std::move(e));
  return Ok{};
}

}  // namespace

Result<FileBytes, ContentError> read_file_range(const std::string& path, uint64_t offset, uint64_t max) {
  auto file = open_checked(path);
  if (!file) return fail(std::move(file).error());
  FileBytes out;
  out.size = file->size_at_open();
  const uint64_t left = out.size > offset ? out.size - offset : 0;
  out.bytes.reserve(static_cast<size_t>(std::min(max, left)));
  std::string chunk(static_cast<size_t>(std::min<uint64_t>(max, 1 << 20)), '\0');
  while (out.bytes.size() < max) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(max - out.bytes.size(), chunk.size()));
    auto got = file->read_at(offset + out.bytes.size(), chunk.data(), want);
    if (!got) return fail(read_error(std::move(got).error()));
    if (*got == 0) break;
    out.bytes.append(chunk.data(), *got);
  }
  return out;
}

SysResult<Ok> replace_file_contents(const std::string& path, const std::string& bytes) {
  const std::wstring target = win32::file_path(path);
  auto info = win32::info_of_path(target, FollowLinks::No);
  if (info && info->type == NodeType::Other) return fail(error_with_text(kSpecialFileText));
  // A new file, a link (its target is rewritten, the link kept) or a
  // read-only file is written in place.
  if (!info || info->type != NodeType::File || info->readonly) return write_in_place(target, bytes);
  const size_t cut = target.find_last_of(L'\\');
  const std::wstring temp = target.substr(0, cut + 1) + L".tessel-save-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(GetTickCount64()) + L".tmp";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (h == INVALID_HANDLE_VALUE) return write_in_place(target, bytes);
  bool ok = write_all(h, bytes) && FlushFileBuffers(h);
  SysError e = ok ? SysError{} : win32::last_error();
  CloseHandle(h);
  if (ok && ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return Ok{};
  }
  if (ok) e = win32::last_error();
  DeleteFileW(temp.c_str());
  return fail(std::move(e));
}

Result<int, ContentError> open_read_descriptor(const std::string& path) {
  auto file = open_checked(path);
  if (!file) return fail(std::move(file).error());
  // A C runtime descriptor over the file's handle, which it then owns.
  const NativeHandle h = file->release();
  int fd = _open_osfhandle(h, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(reinterpret_cast<HANDLE>(h));
    return fail(open_error(error_from_code(ERROR_TOO_MANY_OPEN_FILES)));
  }
  return fd;
}

void close_descriptor(int fd) { _close(fd); }

}  // namespace tessel::platform
