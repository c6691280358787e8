// Validated transcoding between UTF-8 and UTF-16 (host order), and the ASCII test, for
// the plugin's text views and the reference host's converter alike. Validation and
// conversion are one pass; an invalid input gives -1 and leaves the caller to decide
// what it means (a UTF-8 result too long for a 32-bit length gives -1 as well). `in`
// may be unaligned, n >= 0, nothing is read past in + n and nothing written past the
// bound. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF_TRANSCODE_H_
#define QXJ_SIMD_UTF_TRANSCODE_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

// n bytes of UTF-8 → UTF-16 units. Strict: overlong forms, encoded surrogates (ED A0..ED BF),
// values above U+10FFFF, bytes C0 C1 F5..FF, stray continuation bytes and a sequence cut by
// the end all make the input invalid. Returns the number of units written at out (room for
// Utf8ToUtf16Bound(n) = n units), or -1 when the input is not valid UTF-8 (out unspecified).
int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out);
int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out);
int64_t Utf8ToUtf16Bound(int32_t n);
// The number of units Utf8ToUtf16 would write for the n bytes at in, or -1 exactly
// when it would give -1; writes nothing. For callers that read valid UTF-8 in place.
int32_t Utf8ToUtf16Length(const unsigned char *in, int32_t n);
int32_t Utf8ToUtf16LengthWith(SimdLevel level, const unsigned char *in, int32_t n);
// The UTF-16 units of the character whose valid UTF-8 sequence starts at c, and the
// sequence's length. A lead byte is trusted: the bytes it announces are read. Internal
// linkage, as the vector kernels compile it with their level's flags.
struct Utf8Character {
  uint16_t units[2];
  int count;   // 1, or 2 for a surrogate pair
  int length;  // 1 to 4 bytes
};

static inline Utf8Character ReadUtf8Character(const unsigned char *c) {
  const uint32_t b = c[0];
  if (b < 0x80) return {{static_cast<uint16_t>(b), 0}, 1, 1};
  if (b < 0xE0) return {{static_cast<uint16_t>((b & 0x1F) << 6 | (c[1] & 0x3Fu)), 0}, 1, 2};
  if (b < 0xF0) {
    return {{static_cast<uint16_t>((b & 0x0F) << 12 | (c[1] & 0x3Fu) << 6 | (c[2] & 0x3Fu)), 0},
            1, 3};
  }
  const uint32_t above = ((b & 0x07) << 18 | (c[1] & 0x3Fu) << 12 | (c[2] & 0x3Fu) << 6 |
                          (c[3] & 0x3Fu)) - 0x10000;
  return {{static_cast<uint16_t>(0xD800 + (above >> 10)),
           static_cast<uint16_t>(0xDC00 + (above & 0x3FF))},
          2, 4};
}

// n UTF-16 units → UTF-8. Returns the bytes written at out (room for Utf16ToUtf8Bound(n) = 3n),
// or -1 when a unit is an unpaired surrogate (out unspecified).
int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out);
int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out);
int64_t Utf16ToUtf8Bound(int32_t n);
// True when all n bytes are below 0x80.
bool IsAsciiBytes(const unsigned char *in, int32_t n);
bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n);

}  // namespace qxj

#endif  // QXJ_SIMD_UTF_TRANSCODE_H_
