// UTF-16 (host order) to UTF-8, for the plugin's results and the reference host's
// converter alike. Utf16ToUtf8 reads the n >= 0 units at `in` (any alignment) and
// nothing past them, writes at most Utf16ToUtf8Bound(n) = 3n bytes at `out`, and
// returns the number written, or -1 when a unit is an unpaired surrogate or the result
// would be too long for a 32-bit length (then what `out` holds is unspecified). Every
// level gives exactly the plain loop's result. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF16_TO_UTF8_H_
#define QXJ_SIMD_UTF16_TO_UTF8_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out);
int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out);
int64_t Utf16ToUtf8Bound(int32_t n);

// The vector form (utf16_to_utf8_vec.cc): blocks from the start of in, while whole ones
// are left; returns the bytes written, or -1 for an unpaired surrogate, and sets *done
// to where the blocks stopped, at a character edge, for the plain loop to go on from.
QXJ_VEC_DECLARE(int64_t Utf16ToUtf8Blocks(const uint16_t *in, int32_t n, unsigned char *out,
                                          int64_t *done));
// Its steps of sixteen units from in[*i] and out[*o] until a block of ASCII has passed
// or fewer than sixteen units are left, advancing both; false for an unpaired
// surrogate. AVX2 hands the blocks that are not ASCII to these.
QXJ_VEC_BLOCK16_DECLARE(bool Utf16ToUtf8Run(const uint16_t *in, int32_t n, int64_t *i,
                                            unsigned char *out, int64_t *o));

}  // namespace qxj

#endif  // QXJ_SIMD_UTF16_TO_UTF8_H_
