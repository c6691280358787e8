// "&name;" appends for the HTML encoder.
#include "codecs/entity_append.h"

#include <cassert>
#include <cstring>

#include "frame/handle.h"

namespace qxj {

void AddEntityReference(AsciiStringHandle &buffer, const char *name) {
  const size_t m = std::strlen(name);
  // Reserve(m) asks for length + m + 4 bytes, the room the two extra bytes fit in;
  // an empty name would ask for no growth at all.
  assert(m > 0);
  if (!buffer.Reserve(static_cast<int64_t>(m))) return;
  HLock(buffer.handle);
  if (char *p = *buffer.handle) {
    p += buffer.length;
    p[0] = '&';
    std::memcpy(p + 1, name, m);
    p[m + 1] = ';';
    buffer.length += static_cast<int32_t>(m) + 2;
  }
  HUnlock(buffer.handle);
}

}  // namespace qxj
