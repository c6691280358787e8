// Relocatable memory handles: the six operations the growable buffers are written
// against, implemented by the plugin itself. A handle is a pointer to a master
// pointer; *h is the memory's address while the handle is locked. GetHandleSize
// reports the size last asked for, while the memory underneath grows geometrically so
// that a long run of small resizes stays linear in time.
#ifndef QXJ_FRAME_HANDLE_H_
#define QXJ_FRAME_HANDLE_H_

#include <cstdint>

namespace qxj {

using Handle = char **;

// A handle of `size` zero-filled bytes, or null (size negative or out of memory).
Handle NewHandle(int32_t size);
// Resizes, keeping the contents; on failure the size stays as it was.
void SetHandleSize(Handle h, int32_t size);
int32_t GetHandleSize(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
// Null is ignored.
void DisposeHandle(Handle h);

}  // namespace qxj

#endif  // QXJ_FRAME_HANDLE_H_
