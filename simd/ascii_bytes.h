// The ASCII test: IsAsciiBytes is true when all n >= 0 bytes at `in` (any alignment)
// are below 0x80. It reads those n bytes and nothing past them, and stops early at a
// block that holds a byte above. Every level gives the plain loop's answer.
// (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_ASCII_BYTES_H_
#define QXJ_SIMD_ASCII_BYTES_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

bool IsAsciiBytes(const unsigned char *in, int32_t n);
bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n);

// The vector form: whether the bytes before the last n % kBytes are ASCII, and in
// *done where the plain loop takes over.
QXJ_VEC_DECLARE(bool AsciiBlocks(const unsigned char *in, int32_t n, int32_t *done));

}  // namespace qxj

#endif  // QXJ_SIMD_ASCII_BYTES_H_
