// The entity table shared by the HTML encoder and decoder: the 252 character entity
// references of HTML 4.01 (Latin-1, symbols and special characters) plus apos, in
// ascending order of code, followed by a row with code 0 and no name. No code and no
// name occurs twice, so a lookup by code or by exact (case-sensitive) name finds at
// most one row. Both lookups run in constant time over indexes fixed at compile time.
#ifndef QXJ_CODECS_HTML_ENTITY_TABLE_H_
#define QXJ_CODECS_HTML_ENTITY_TABLE_H_

#include <cstdint>

namespace qxj {

struct EscapeCode {
  uint32_t code;
  const char *name;  // without "&" and ";"
};

constexpr int kEscapeCodeCount = 253;
constexpr int kLongestEscapeName = 8;

extern const EscapeCode escapecodes[kEscapeCodeCount + 1];

// The row whose code is `unit`, or nullptr.
const EscapeCode *EscapeCodeForUnit(uint16_t unit);

// The row whose name is exactly the `length` UTF-16 units at `body`, or nullptr
// (also for a length of 0 or less, or beyond the longest name).
const EscapeCode *EscapeCodeForName(const uint16_t *body, int32_t length);

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENTITY_TABLE_H_
