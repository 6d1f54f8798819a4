// Large pages through transparent huge pages (madvise). Filling a buffer of
// megabytes in 4 KiB pages costs one page fault per page; on a virtual
// machine each fault is expensive, and a 23 MB answer was measured at about
// 100 ms of CPU time in faults alone, against about 18 ms in 2 MiB pages.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace tessel::platform {

void prefer_large_pages(void* data, size_t size) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only pages wholly inside the caller's memory are advised.
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + size) & ~(page - 1);
  if (end <= begin) return;
  // A hint: failure (no transparent huge pages, an old kernel) is ignored.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace tessel::platform
