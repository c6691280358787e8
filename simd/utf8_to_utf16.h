// Validated UTF-8 to UTF-16 (host order), for the plugin's text views and the reference
// host's converter alike. Validation and conversion are one pass. Strict: overlong
// forms, encoded surrogates (ED A0..ED BF), values above U+10FFFF, bytes C0 C1 F5..FF,
// stray continuation bytes and a sequence cut by the end all make the input invalid.
// Utf8ToUtf16 reads the n >= 0 bytes at `in` (any alignment) and nothing past them,
// writes at most Utf8ToUtf16Bound(n) = n units at `out` (any alignment), and returns
// the number of units written, or -1 when the input is not valid UTF-8 (then what
// `out` holds is unspecified). Every level gives exactly the plain loop's result.
// (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF8_TO_UTF16_H_
#define QXJ_SIMD_UTF8_TO_UTF16_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out);
int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out);
int64_t Utf8ToUtf16Bound(int32_t n);

// The vector form (utf8_to_utf16_vec.cc): blocks from the start of in, while whole ones
// are left; returns the units written, or -1 for invalid input, and sets *done to where
// the blocks stopped, at a character edge, for the plain loop to go on from.
QXJ_VEC_DECLARE(int64_t Utf8ToUtf16Blocks(const unsigned char *in, int32_t n, uint16_t *out,
                                          int64_t *done));
// Its steps of sixteen bytes from in[*i] and out[*o] until a block of ASCII has passed or
// fewer than sixteen bytes are left, advancing both; false for invalid input. AVX2 hands
// the blocks that are not ASCII to these.
QXJ_VEC_BLOCK16_DECLARE(bool Utf8ToUtf16Run(const unsigned char *in, int32_t n, int64_t *i,
                                            uint16_t *out, int64_t *o));

}  // namespace qxj

#endif  // QXJ_SIMD_UTF8_TO_UTF16_H_
