// Blocks that touch a page no one may read or write: the host's guard mode
// (Config::guard). With Guard::kAfter the byte after a block's last byte faults, with
// Guard::kBefore the byte before its first, so a plugin that reads or writes even one
// byte outside what it was given crashes on the spot, where a heap block would let it
// pass unseen (the heap has slack around every block, and the normal strings have up to
// 64 bytes of it). Every block takes pages of its own plus the guard page. Freed blocks
// of up to a few pages are kept by the freeing thread and handed out again, since
// mapping pages costs system calls that a test making thousands of small strings would
// otherwise pay for each of them.
#ifndef QXJ_HOST_GUARD_PAGES_H_
#define QXJ_HOST_GUARD_PAGES_H_

#include <cstddef>

#include "host/host.h"

namespace qxjhost {

// `size` bytes (any size, 0 included) against the guard on `side` (kAfter or kBefore);
// nullptr when the pages cannot be had. The bytes are not cleared.
unsigned char *AllocateGuarded(size_t size, Guard side);
// A block from AllocateGuarded, with the same size and side.
void FreeGuarded(unsigned char *block, size_t size, Guard side);

// The system's page size.
size_t PageSize();
// Makes `size` bytes at the page-aligned `page` inaccessible; false when the system
// refuses.
bool ForbidPages(void *page, size_t size);

}  // namespace qxjhost

#endif  // QXJ_HOST_GUARD_PAGES_H_
