/*
 * Builds one native NtCreateFile call from an NtOpen. The UTF-8 name becomes a counted UTF-16
 * string relative to the open folder handle, and the item kind and the link rule become create
 * options. A failing NTSTATUS is turned into a Windows error code.
 */
#include "platform/win32/nt_open.h"

#include <winternl.h>

#include <string>

#include "platform/win32/wide.h"

namespace tessel::platform::win32 {

SysResult<HANDLE> open_relative(HANDLE root, std::string_view name, const NtOpen& how) {
  std::wstring wide = to_wide(name);
  UNICODE_STRING text;
  text.Buffer = wide.data();
  text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
  if (how.item == NtItem::Folder) options |= FILE_DIRECTORY_FILE;
  if (how.item == NtItem::File) options |= FILE_NON_DIRECTORY_FILE;
  // FILE_OPEN_REPARSE_POINT opens a link itself rather than the item it points to.
  if (how.follow == FollowLinks::No) options |= FILE_OPEN_REPARSE_POINT;
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  // SYNCHRONIZE access is required by the FILE_SYNCHRONOUS_IO_NONALERT option set above.
  NTSTATUS status = NtCreateFile(&h, how.access | SYNCHRONIZE, &object, &io, nullptr,
                                 how.attributes ? how.attributes : FILE_ATTRIBUTE_NORMAL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 how.create == NtCreate::CreateNew ? FILE_CREATE : FILE_OPEN, options, nullptr, 0);
  // A negative NTSTATUS is an error; RtlNtStatusToDosError maps it to the code GetLastError would
  // report.
  if (status < 0) return fail(error_from_code(static_cast<int>(RtlNtStatusToDosError(status))));
  return h;
}

}  // namespace tessel::platform::win32
