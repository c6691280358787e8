// The platform's own text converter, which Convert() uses for every pair the
// hand-written paths of utf_transcode.h do not take: iconv on POSIX systems, the
// system code pages on Windows. Either one handles every pair of the encodings the host
// knows, with the same rules as the hand-written paths (a malformed source unit becomes
// U+FFFD, a character the target lacks "?", tag characters vanish from single-byte
// targets), so it is also the yardstick those paths are checked against.
#ifndef QXJ_HOST_SYSTEM_CONVERTER_H_
#define QXJ_HOST_SYSTEM_CONVERTER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qxjhost {

// Replaces *out with `bytes` converted; false for an unknown encoding.
bool ConvertThroughSystem(std::string_view bytes, uint32_t from, uint32_t to,
                          std::string *out);

}  // namespace qxjhost

#endif  // QXJ_HOST_SYSTEM_CONVERTER_H_
