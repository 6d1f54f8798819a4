// The one folder handle on Windows. A folder is opened relative to its
// parent's handle (NtCreateFile with a root folder, see nt_open.h) and listed
// from its handle in 64 KiB blocks of FILE_FULL_DIR_INFO, which carry each
// child's attributes and, for a reparse point, its tag: the link rule needs
// no further call per child.

#include <windows.h>

#include <cstring>

#include "platform/dir_handle.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/nt_open.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

constexpr size_t kListingBlock = 64 * 1024;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kNamingAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

ChildKind kind_of(const FILE_FULL_DIR_INFO& d) {
  // For a reparse point, EaSize holds its tag.
  if (win32::is_link(d.FileAttributes, d.EaSize)) return ChildKind::Link;
  if (d.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ChildKind::Folder;
  return ChildKind::File;
}

bool is_dot_or_dot_dot(const wchar_t* s, size_t n) { return (n == 1 && s[0] == L'.') || (n == 2 && s[0] == L'.' && s[1] == L'.'); }

// Fills `block` with the next entries; false at the end (error 0) or on a
// failure (its code in `error`).
bool fill_block(HANDLE h, char* block, size_t size, bool& first, int& error) {
  error = 0;
  const FILE_INFO_BY_HANDLE_CLASS what = first ? FileFullDirectoryRestartInfo : FileFullDirectoryInfo;
  first = false;
  if (GetFileInformationByHandleEx(h, what, block, static_cast<DWORD>(size))) return true;
  DWORD e = GetLastError();
  if (e != ERROR_NO_MORE_FILES) error = static_cast<int>(e);
  return false;
}

// Calls visit(name, kind) for each entry of one filled block.
template <class Visit>
void each_in_block(const char* block, Visit&& visit) {
  for (size_t pos = 0;;) {
    const auto* d = reinterpret_cast<const FILE_FULL_DIR_INFO*>(block + pos);
    const size_t n = d->FileNameLength / sizeof(wchar_t);
    if (!is_dot_or_dot_dot(d->FileName, n)) visit(win32::to_utf8(std::wstring_view(d->FileName, n)), kind_of(*d));
    if (d->NextEntryOffset == 0) return;
    pos += d->NextEntryOffset;
  }
}

}  // namespace

// The blocks of FILE_FULL_DIR_INFO are handed out one entry at a time by
// next(): block_pos_ is the offset of the next entry, block_filled_ is 1
// while the block holds entries not yet handed out.
SysResult<std::unique_ptr<DirHandle>> DirHandle::wrap(intptr_t handle) {
  HANDLE h = as_handle(handle);
  if (h == INVALID_HANDLE_VALUE) return fail(win32::last_error());
  BY_HANDLE_FILE_INFORMATION by{};
  if (!GetFileInformationByHandle(h, &by)) {
    SysError e = win32::last_error();
    CloseHandle(h);
    return fail(std::move(e));
  }
  if ((by.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(h);
    return fail(error_from_code(ERROR_DIRECTORY));
  }
  const uint64_t identity = (static_cast<uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  return std::unique_ptr<DirHandle>(new DirHandle(handle, by.dwVolumeSerialNumber, identity));
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_at(intptr_t parent, const char* name, FollowLinks follow) {
  win32::NtOpen how{kFolderAccess, win32::NtItem::Folder, win32::NtCreate::Open, follow};
  auto h = win32::open_relative(as_handle(parent), name, how);
  bool unreadable = false;
  if (!h && h.error().kind == ErrorKind::PermissionDenied) {
    // A folder the user may enter but not list: a handle that names its
    // children, whose listing fails with the refusal.
    how.access = kNamingAccess;
    auto named = win32::open_relative(as_handle(parent), name, how);
    if (named) {
      h = std::move(named);
      unreadable = true;
    }
  }
  if (!h) return fail(std::move(h).error());
  auto dir = wrap(reinterpret_cast<intptr_t>(*h));
  if (dir && follow == FollowLinks::No) {
    // Opened without following: a link is refused, as O_NOFOLLOW does.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(*h, FileAttributeTagInfo, &tag, sizeof tag) &&
        win32::is_link(tag.FileAttributes, tag.ReparseTag)) {
      return fail(error_from_code(win32::kStoppedOnLink));
    }
  }
  if (dir && unreadable) {
    (*dir)->listing_done_ = true;
    (*dir)->listing_error_ = ERROR_ACCESS_DENIED;
  }
  return dir;
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open(const std::string& path, FollowLinks follow) {
  if (path.empty()) return fail(error_from_code(ERROR_PATH_NOT_FOUND));
  const std::wstring wide = win32::file_path(path);
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow == FollowLinks::No ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(wide.c_str(), kFolderAccess | SYNCHRONIZE, share, nullptr, OPEN_EXISTING, flags, nullptr);
  bool unreadable = false;
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    h = CreateFileW(wide.c_str(), kNamingAccess | SYNCHRONIZE, share, nullptr, OPEN_EXISTING, flags, nullptr);
    unreadable = h != INVALID_HANDLE_VALUE;
    if (!unreadable) SetLastError(ERROR_ACCESS_DENIED);
  }
  if (h != INVALID_HANDLE_VALUE && follow == FollowLinks::No) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
        win32::is_link(tag.FileAttributes, tag.ReparseTag)) {
      CloseHandle(h);
      return fail(error_from_code(win32::kStoppedOnLink));
    }
  }
  auto dir = wrap(reinterpret_cast<intptr_t>(h));
  if (dir && unreadable) {
    (*dir)->listing_done_ = true;
    (*dir)->listing_error_ = ERROR_ACCESS_DENIED;
  }
  return dir;
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_child(const DirHandle& parent, const std::string& name) {
  return open_at(parent.handle(), name.c_str(), FollowLinks::No);
}

SysResult<std::unique_ptr<DirHandle>> DirHandle::open_parent(const DirHandle& child) {
  // Windows has no ".." relative to a handle: the folder's present path,
  // as the system knows it, less its last component.
  HANDLE h = as_handle(child.handle());
  std::wstring path(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (n == 0 || n >= path.size()) return fail(win32::last_error());
  path.resize(n);
  size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos) return fail(error_from_code(ERROR_PATH_NOT_FOUND));
  path.resize(cut);
  if (!path.empty() && path.back() == L':') path.push_back(L'\\');  // a drive's root keeps its separator
  return open(win32::to_utf8(path), FollowLinks::Yes);
}

DirHandle::~DirHandle() { CloseHandle(as_handle(handle_)); }

std::optional<ChildItem> DirHandle::next() {
  for (;;) {
    while (block_filled_ != 0) {
      const auto* d = reinterpret_cast<const FILE_FULL_DIR_INFO*>(block_.get() + block_pos_);
      if (d->NextEntryOffset == 0) {
        block_filled_ = 0;
      } else {
        block_pos_ += d->NextEntryOffset;
      }
      const size_t n = d->FileNameLength / sizeof(wchar_t);
      if (is_dot_or_dot_dot(d->FileName, n)) continue;
      return ChildItem{win32::to_utf8(std::wstring_view(d->FileName, n)), kind_of(*d)};
    }
    if (listing_done_) return std::nullopt;
    const bool first = !block_;
    if (!block_) block_.reset(new char[kListingBlock]);
    bool restart = first;
    int error = 0;
    block_pos_ = 0;
    if (fill_block(as_handle(handle_), block_.get(), kListingBlock, restart, error)) {
      block_filled_ = 1;
      continue;
    }
    listing_error_ = error;
    listing_done_ = true;
    block_.reset();
  }
}

std::optional<SysError> DirHandle::listing_error() const {
  if (listing_error_ == 0) return std::nullopt;
  return error_from_code(listing_error_);
}

bool DirHandle::read_names(const std::function<void(std::string_view)>& visit) {
  ChildList list;
  bool whole = read_children(list);
  for (size_t i = 0; i < list.size(); ++i) visit(list.name(i));
  return whole;
}

bool DirHandle::read_children(ChildList& out) {
  // Entries of a block already handed out by next() come first.
  while (auto item = (block_filled_ != 0 ? next() : std::nullopt)) out.add(item->name, item->kind);
  if (listing_done_) return listing_error_ == 0;
  bool first = !block_;
  block_.reset();
  block_filled_ = 0;
  listing_done_ = true;
  if (out.block_.size() < kListingBlock) out.block_.resize(kListingBlock);
  // Handle-based listing keeps its place in the handle: a restart only on
  // the very first block.
  for (;;) {
    int error = 0;
    if (!fill_block(as_handle(handle_), out.block_.data(), out.block_.size(), first, error)) {
      listing_error_ = error;
      return error == 0;
    }
    each_in_block(out.block_.data(), [&](std::string name, ChildKind kind) { out.add(name, kind); });
  }
}

SysResult<NodeInfo> DirHandle::child_info(const std::string& name, FollowLinks follow) const {
  win32::NtOpen how{FILE_READ_ATTRIBUTES, win32::NtItem::Any, win32::NtCreate::Open, follow};
  auto h = win32::open_relative(as_handle(handle_), name, how);
  if (!h) return fail(std::move(h).error());
  auto info = win32::info_of_handle(*h, follow);
  CloseHandle(*h);
  return info;
}

SysResult<NodeInfo> DirHandle::child_brief_info(const std::string& name, FollowLinks follow) const {
  return child_info(name, follow);
}

SysResult<NodeInfo> DirHandle::child_entry_info(const char* name, FollowLinks follow) const {
  return child_info(name, follow);
}

SysResult<ChildSize> DirHandle::child_size(const char* name) const {
  auto info = child_info(name, FollowLinks::No);
  if (!info) return fail(std::move(info).error());
  return ChildSize{info->type, info->size};
}

bool DirHandle::on_pseudo_filesystem() const { return false; }

}  // namespace tessel::platform
