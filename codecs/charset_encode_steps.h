// The plain steps of the UTF-8-to-charset loop, shared by its plain loop and by each
// level's vector form. Everything here has internal linkage: each compilation keeps
// its own copy, so that one compiled with a level's flags never serves another.
#ifndef QXJ_CODECS_CHARSET_ENCODE_STEPS_H_
#define QXJ_CODECS_CHARSET_ENCODE_STEPS_H_

#include <cstdint>

namespace qxj {
namespace charset_steps {

// The character at in[i], written through the index when the charset has it; returns
// where the next one starts. Writes one byte at o whether it keeps it or not, which
// stays inside the bound: o never passes i.
static inline int64_t Step(const uint8_t *index, const unsigned char *in, int64_t i, int64_t n,
                    unsigned char **o) {
  const uint32_t b = in[i];
  uint32_t c;
  int64_t length;
  if (b < 0x80) {
    c = b;
    length = 1;
  } else if (b < 0xC0) {
    return i + 1;
  } else if (b < 0xE0) {
    if (n - i < 2) return n;
    c = ((b & 0x1F) << 6) | (in[i + 1] & 0x3Fu);
    length = 2;
  } else if (b < 0xF0) {
    if (n - i < 3) return n;
    c = ((b & 0x0F) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
    length = 3;
  } else {
    return n - i < 4 ? n : i + 4;
  }
  const uint8_t byte = index[c];
  **o = byte;
  *o += (byte != 0 || c == 0) ? 1 : 0;
  return i + length;
}

// Plain steps from in[i] until a character ends at or past `edge`.
static inline int64_t Steps(const uint8_t *index, const unsigned char *in, int64_t i, int64_t edge,
                     int64_t n, unsigned char **o) {
  while (i < edge) i = Step(index, in, i, n, o);
  return i;
}

// Where a character cut by the end of a vector block began: how many of the block's
// last bytes belong to it (0 when the block ends with a whole character). Text cuts a
// character at a block's end often and at random, so this takes no branch.
static inline int64_t CutAtEnd(const unsigned char *end) {
  int64_t cut = end[-3] >= 0xF0 ? 3 : 0;
  cut = end[-2] >= 0xE0 ? 2 : cut;
  return end[-1] >= 0xC0 ? 1 : cut;
}

// Whether the block after `end` may be tried in the cheap shape: it does not start
// inside a character, or only inside one led by C2 or C3.
static inline bool CheapStart(const unsigned char *end, int64_t cut) {
  return (cut == 0) | ((cut == 1) & ((end[-1] & 0xFE) == 0xC2));
}

}  // namespace charset_steps
}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_ENCODE_STEPS_H_
