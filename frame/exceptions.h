// Host exceptions: an instance of a host class with a "Message", raised through the
// host for the calling host-language code. Raising returns to the method, which then
// releases what it holds and returns its fallback value. Never fails visibly: a class
// the host does not know becomes "RuntimeException"; with no way to make an instance
// nothing is raised.
#ifndef QXJ_FRAME_EXCEPTIONS_H_
#define QXJ_FRAME_EXCEPTIONS_H_

#include <cstdint>

namespace qxj {

// `message` may be null; null or empty gives a nil "Message".
void RaiseException(const char *class_name, const char *message);

// "OutOfMemoryException" with "Failed to allocate <bytes> bytes of memory."
void RaiseOutOfMemory(int64_t bytes);
// "OutOfMemoryException" with "Failed to allocate a memoryblock with <size> bytes in size."
void RaiseMemoryBlockOutOfMemory(int64_t size);

}  // namespace qxj

#endif  // QXJ_FRAME_EXCEPTIONS_H_
