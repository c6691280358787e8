// Replacement of the bytes outside printable ASCII: for i below n, out[i] = in[i] when
// 32 <= in[i] <= 127 (space to DEL), and `replacement` otherwise. `in` holds n bytes
// and `out` has room for ReplaceNonPrintableBound(n); they may not overlap, and nothing
// outside them is touched. Every level gives exactly the bytes of the plain loop.
// (Conventions: simd/simd.h.)
#ifndef QXJ_BYTES_PRINTABLE_KERNELS_H_
#define QXJ_BYTES_PRINTABLE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// One byte out per byte in.
constexpr int64_t ReplaceNonPrintableBound(int32_t n) { return n; }

void ReplaceNonPrintable(const unsigned char *in, int32_t n, unsigned char replacement,
                         unsigned char *out);
void ReplaceNonPrintableWith(SimdLevel level, const unsigned char *in, int32_t n,
                             unsigned char replacement, unsigned char *out);

// The vector form's whole blocks: returns how many bytes it did.
QXJ_VEC_DECLARE(int64_t ReplaceNonPrintableBlocks(const unsigned char *in, int64_t n,
                                                  unsigned char replacement, unsigned char *out));

}  // namespace qxj

#endif  // QXJ_BYTES_PRINTABLE_KERNELS_H_
