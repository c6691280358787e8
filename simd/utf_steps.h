// The transcoders' plain steps, one character at a time through simd/utf_character.h:
// the plain loops, and the vector forms' steps over a block of no shape they take
// whole, where every error is found. Internal linkage, as that header's, so that the
// copy a vector level's compilation makes with its flags serves no other caller.
#ifndef QXJ_SIMD_UTF_STEPS_H_
#define QXJ_SIMD_UTF_STEPS_H_

#include <cstdint>

#include "simd/utf_character.h"

namespace qxj {
namespace {

// The UTF-8 characters from in[*i] until `block` bytes from there are passed (or the n
// bytes end; a character may run past the block), as UTF-16 at out + *o; false at the
// first invalid sequence. Reads no byte at or past in + n.
[[gnu::always_inline]] inline bool Utf8Steps(const unsigned char *in, int32_t n, int64_t *i,
                                             uint16_t *out, int64_t *o, int64_t block) {
  const int64_t stop = n - *i <= block ? n : *i + block;
  while (*i < stop) {
    // Each length on a path of its own, where the count of units is known.
    const bool ok = ReadUtf8(in + *i, n - *i, [&](uint32_t cp, int length) {
      *o += EncodeUtf16(cp, out + *o);
      *i += length;
    });
    if (!ok) return false;
  }
  return true;
}

// The UTF-16 characters from in[*i] until `block` units from there are passed (or the n
// units end), as UTF-8 at out + *o; false at an unpaired surrogate. The byte count is
// kept in 64 bits (3n passes INT32_MAX for large n), as are the positions.
[[gnu::always_inline]] inline bool Utf16Steps(const uint16_t *in, int32_t n, int64_t *i,
                                              unsigned char *out, int64_t *o, int64_t block) {
  const int64_t stop = n - *i <= block ? n : *i + block;
  while (*i < stop) {
    uint16_t u;
    __builtin_memcpy(&u, in + *i, 2);
    unsigned char *p = out + *o;
    // One encoding call per range of the unit, each folded to its own stores and count.
    if (u < 0x80) {
      *o += EncodeUtf8(u, p);
    } else if (u < 0x800) {
      *o += EncodeUtf8(u, p);
    } else if (u < 0xD800 || u > 0xDFFF) {
      *o += EncodeUtf8(u, p);
    } else {
      uint32_t cp;
      if (DecodeUtf16(in + *i, n - *i, &cp) == 0) return false;
      *o += EncodeUtf8(cp, p);
      *i += 1;
    }
    *i += 1;
  }
  return true;
}

}  // namespace
}  // namespace qxj

#endif  // QXJ_SIMD_UTF_STEPS_H_
