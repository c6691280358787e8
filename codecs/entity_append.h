// Appends a character reference "&name;" to an ASCII growable buffer, growing (or
// dropping) the buffer at exactly the point a single byte append of the name's length
// would. `name` is a zero-terminated entity name or "#digits", never empty.
#ifndef QXJ_CODECS_ENTITY_APPEND_H_
#define QXJ_CODECS_ENTITY_APPEND_H_

#include "frame/growable_buffer.h"

namespace qxj {

// Appends "&", name and ";". Does nothing when the buffer is, or is now, dropped.
void AddEntityReference(AsciiStringHandle &buffer, const char *name);

}  // namespace qxj

#endif  // QXJ_CODECS_ENTITY_APPEND_H_
