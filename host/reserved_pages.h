// Read-only memory that reads as zeros and takes no space until a page is touched: what
// stands in for texts of gigabytes when the size limits are tested. The system call that
// gives it is the only platform-specific part.
#ifndef QXJ_HOST_RESERVED_PAGES_H_
#define QXJ_HOST_RESERVED_PAGES_H_

#include <cstddef>

#if defined(_WIN32)
#include "host/windows_api.h"
#else
#include <sys/mman.h>
#endif

namespace qxjhost {

// nullptr when the address space cannot be had.
inline void *ReserveZeroPages(size_t size) {
#if defined(_WIN32)
  // Committed pages are zero-filled on first touch; untouched ones use no memory.
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
#else
  void *p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
#endif
}

inline void ReleaseZeroPages(void *p, size_t size) {
#if defined(_WIN32)
  (void)size;
  VirtualFree(p, 0, MEM_RELEASE);
#else
  munmap(p, size);
#endif
}

}  // namespace qxjhost

#endif  // QXJ_HOST_RESERVED_PAGES_H_
