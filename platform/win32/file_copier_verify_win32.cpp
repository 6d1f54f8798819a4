// Reading a verified copy back on Windows. The copy's written bytes are
// flushed to the disk (FlushFileBuffers), then the copy is opened a second
// time with FILE_FLAG_NO_BUFFERING, so every read goes to the disk past the
// system's cache. Unbuffered reads need a buffer, offsets and lengths that
// are whole sectors; where the volume's sector does not divide the 4 KiB
// block used here (or the volume does not say), or the unbuffered open is
// refused, the second handle reads plainly, after the flush.

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "platform/file_ops.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/nt_open.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

namespace {

std::atomic<bool> g_corrupt_for_tests{false};

constexpr size_t kAlign = 4096;
constexpr size_t kBackBuffer = 1 << 20;

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

struct FreeAligned {
  void operator()(unsigned char* p) const { _aligned_free(p); }
};

unsigned char* back_buffer() {
  thread_local std::unique_ptr<unsigned char, FreeAligned> buffer(
      static_cast<unsigned char*>(_aligned_malloc(kBackBuffer, kAlign)));
  return buffer.get();
}

// The sector size of the volume that holds the open folder `dir`; 0 when
// the system does not say.
DWORD sector_size(HANDLE dir) {
  auto path = win32::path_of_handle(dir);
  if (!path) return 0;
  std::wstring wide = win32::to_wide(*path);
  std::wstring volume(wide.size() + 2, L'\0');
  if (!GetVolumePathNameW(wide.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return 0;
  DWORD per_cluster = 0, sector = 0, free = 0, total = 0;
  if (!GetDiskFreeSpaceW(volume.c_str(), &per_cluster, &sector, &free, &total)) return 0;
  return sector;
}

bool read_at(HANDLE h, uint64_t offset, void* buf, DWORD want, DWORD& got) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  got = 0;
  if (::ReadFile(h, buf, want, &got, &at)) return true;
  return GetLastError() == ERROR_HANDLE_EOF;
}

// A changed first byte, written through to the disk, as a failing drive
// would leave it. The source gives the byte the copy starts with.
void corrupt(HANDLE in, HANDLE out) {
  unsigned char byte = 0;
  DWORD got = 0;
  if (!read_at(in, 0, &byte, 1, got) || got != 1) return;
  byte ^= 0xff;
  OVERLAPPED at{};
  DWORD wrote = 0;
  if (WriteFile(out, &byte, 1, &wrote, &at) && wrote == 1) FlushFileBuffers(out);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

void FileCopier::set_tap(Tap tap) { tap_ = std::move(tap); }

void FileCopier::corrupt_read_backs_for_tests(bool on) { g_corrupt_for_tests.store(on); }

FileCopier::CopyResult<uint64_t> FileCopier::read_back(uint64_t max, const Tap& tap) {
  if (back_ == kNoHandle) {
    HANDLE out = as_handle(out_);
    if (g_corrupt_for_tests.load()) corrupt(as_handle(in_), out);
    if (!FlushFileBuffers(out)) return fail(Failure{Side::Target, win32::last_error()});
    const DWORD sector = sector_size(as_handle(dir_));
    HANDLE back = INVALID_HANDLE_VALUE;
    if (sector != 0 && kAlign % sector == 0) back = ReOpenFile(out, GENERIC_READ, kShareAll, FILE_FLAG_NO_BUFFERING);
    back_direct_ = back != INVALID_HANDLE_VALUE;
    if (!back_direct_) back = ReOpenFile(out, GENERIC_READ, kShareAll, 0);
    if (back == INVALID_HANDLE_VALUE) {
      // Where the handle can't be opened again, the copy's hidden name can.
      auto named = win32::open_relative(as_handle(dir_), temp_,
                                        win32::NtOpen{GENERIC_READ, win32::NtItem::File, win32::NtCreate::Open});
      if (!named) return fail(Failure{Side::Target, std::move(named).error()});
      back = *named;
    }
    back_ = reinterpret_cast<intptr_t>(back);
    read_back_ = 0;
  }
  unsigned char* buf = back_buffer();
  if (buf == nullptr) return fail(Failure{Side::Target, error_from_code(ERROR_NOT_ENOUGH_MEMORY)});
  // Whole aligned blocks; the last one comes back short at the end.
  size_t want = static_cast<size_t>(std::min<uint64_t>(max, kBackBuffer));
  want = std::max(kAlign, want / kAlign * kAlign);
  DWORD got = 0;
  if (!read_at(as_handle(back_), read_back_, buf, static_cast<DWORD>(want), got)) {
    return fail(Failure{Side::Target, win32::last_error()});
  }
  if (got > 0) tap(buf, got);
  read_back_ += got;
  return static_cast<uint64_t>(got);
}

}  // namespace tessel::platform
