// Replacement of the bytes outside printable ASCII: for i below n, out[i] = in[i] when
// 32 <= in[i] <= 127 (space to DEL), and `replacement` otherwise. `in` and `out` hold
// n bytes and may not overlap; nothing outside them is touched. Every instruction set
// gives exactly the bytes of the plain loop.
#ifndef QXJ_BYTES_PRINTABLE_KERNELS_H_
#define QXJ_BYTES_PRINTABLE_KERNELS_H_

#include <cstddef>

#include "bytes/simd_level.h"

namespace qxj {

// With the best instruction set of this processor.
void ReplaceNonPrintable(unsigned char *out, const unsigned char *in, size_t n,
                         unsigned char replacement);

// With the given one, which the processor must support (see SimdLevelSupported).
void ReplaceNonPrintableWith(SimdLevel level, unsigned char *out, const unsigned char *in,
                             size_t n, unsigned char replacement);

}  // namespace qxj

#endif  // QXJ_BYTES_PRINTABLE_KERNELS_H_
