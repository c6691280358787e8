// Read-only memory that reads as zeros and takes no space until a page is touched: what
// stands in for texts of gigabytes when the size limits are tested. The system call that
// gives it is the only platform-specific part.
#ifndef QXJ_HOST_RESERVED_PAGES_H_
#define QXJ_HOST_RESERVED_PAGES_H_

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include "host/windows_api.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qxjhost {

// nullptr when the address space cannot be had.
inline void *ReserveZeroPages(size_t size) {
#if defined(_WIN32)
  // Committed pages are zero-filled on first touch; untouched ones use no memory.
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
#else
  void *p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
  // Where the system has one, a read then maps its huge zero page: reading gigabytes
  // takes a thousand page faults instead of half a million. A refusal changes nothing.
  madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
#endif
}

// Writes `n` bytes at `offset` into such memory: the pages they fall on are made
// writable for the copy, and so take memory; the others stay untouched. False when
// the protection cannot be changed.
inline bool WriteIntoZeroPages(void *p, size_t offset, const void *bytes, size_t n) {
  if (n == 0) return true;
#if defined(_WIN32)
  const size_t page = 4096;
#else
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  unsigned char *first = static_cast<unsigned char *>(p) + offset / page * page;
  const size_t span = offset % page + n;
#if defined(_WIN32)
  DWORD old;
  if (!VirtualProtect(first, span, PAGE_READWRITE, &old)) return false;
  std::memcpy(static_cast<unsigned char *>(p) + offset, bytes, n);
  return VirtualProtect(first, span, PAGE_READONLY, &old) != 0;
#else
  if (mprotect(first, span, PROT_READ | PROT_WRITE) != 0) return false;
  std::memcpy(static_cast<unsigned char *>(p) + offset, bytes, n);
  return mprotect(first, span, PROT_READ) == 0;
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
