// Combination of data bytes with a repeating key, the work behind the bitwise string
// methods. For i from 0 to la - 1:
//   AND, OR, XOR:  out[i] = a[i] op b[i mod lb]
//   XOR2:          out[i] = a[i] ^ b[i mod lb] ^ (i mod 256)
// `out` and `a` hold la bytes, `b` holds lb >= 1 bytes; nothing outside them is read or
// written, and `out` may not overlap the inputs. la = 0 writes nothing. Every
// instruction set gives exactly the same bytes; the plain byte loops are the reference.
#ifndef QXJ_BYTES_BITWISE_KERNELS_H_
#define QXJ_BYTES_BITWISE_KERNELS_H_

#include <cstddef>

#include "bytes/simd_level.h"

namespace qxj {

enum class BitwiseOp { kAnd, kOr, kXor, kXor2 };

// With the best instruction set of this processor.
void CombineBytes(BitwiseOp op, unsigned char *out, const unsigned char *a, size_t la,
                  const unsigned char *b, size_t lb);

// With the given one, which the processor must support (see SimdLevelSupported).
void CombineBytesWith(SimdLevel level, BitwiseOp op, unsigned char *out,
                      const unsigned char *a, size_t la, const unsigned char *b, size_t lb);

}  // namespace qxj

#endif  // QXJ_BYTES_BITWISE_KERNELS_H_
