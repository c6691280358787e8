// Hexadecimal digits over buffers. EncodeHex writes the two upper-case digits of each
// of the n bytes at `in`, high digit first, into the EncodeHexBound(n) = 2n bytes at
// `out`. DecodeHex reads k pairs of characters (2k bytes) and writes the
// DecodeHexBound(k) = k bytes at `out`, 16 times the value of the first plus the value
// of the second, where 0-9, A-F and a-f count as digits and any other character as 0.
// Nothing outside the buffers is touched, and every level gives exactly the plain
// loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_HEX_KERNELS_H_
#define QXJ_SIMD_HEX_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

constexpr int64_t EncodeHexBound(int32_t n) { return 2 * static_cast<int64_t>(n); }
constexpr int64_t DecodeHexBound(int32_t k) { return k; }

void EncodeHex(const unsigned char *in, int32_t n, unsigned char *out);
void DecodeHex(const unsigned char *in, int32_t k, unsigned char *out);

void EncodeHexWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out);

// The vector forms' whole blocks: return how many input bytes (pairs) they did.
QXJ_VEC_DECLARE(int32_t EncodeHexBlocks(const unsigned char *in, int32_t n, unsigned char *out));
QXJ_VEC_DECLARE(int32_t DecodeHexBlocks(const unsigned char *in, int32_t k, unsigned char *out));
void DecodeHexWith(SimdLevel level, const unsigned char *in, int32_t k, unsigned char *out);

}  // namespace qxj

#endif  // QXJ_SIMD_HEX_KERNELS_H_
