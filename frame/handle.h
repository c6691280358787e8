// Relocatable memory handles: the six operations the growable buffers are written
// against, implemented by the plugin itself. A handle is a pointer to a master
// pointer; *h is the memory's address while the handle is locked. GetHandleSize
// reports the size last asked for, while the memory underneath grows geometrically so
// that a long run of small resizes stays linear in time.
//
// A handle may also live in its owner's object (NewHandleIn), its bytes first in space
// the owner provides: a short output then needs no allocation at all, and the first
// resize past that space moves the bytes to the heap as any resize would move them.
// Such a handle's bytes are not cleared: its owner reads only bytes it has written.
#ifndef QXJ_FRAME_HANDLE_H_
#define QXJ_FRAME_HANDLE_H_

#include <cstdint>

namespace qxj {

using Handle = char **;

// What a handle points at. Only handle.cc reads or writes its fields; an owner that
// keeps a handle in its own object holds one of these for it.
struct HandleBlock {
  char *memory;   // first, so that a Handle is the address of this field
  int32_t size;
  int64_t reserved;
  int32_t locks;
  char *space;    // the owner's space, or null
  bool embedded;  // the block lies in its owner's object and is never freed
};

// A handle of `size` zero-filled bytes, or null (size negative or out of memory).
Handle NewHandle(int32_t size);
// A handle of `size` bytes (not cleared) kept in `block`, its memory the `space_size`
// bytes at `space` while they hold it; null when size is negative or out of memory.
// `block` and `space` must outlive the handle; DisposeHandle frees only what the
// handle allocated itself.
Handle NewHandleIn(HandleBlock *block, char *space, int32_t space_size, int32_t size);
// Resizes, keeping the contents; on failure the size stays as it was.
void SetHandleSize(Handle h, int32_t size);
int32_t GetHandleSize(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
// Null is ignored.
void DisposeHandle(Handle h);

}  // namespace qxj

#endif  // QXJ_FRAME_HANDLE_H_
