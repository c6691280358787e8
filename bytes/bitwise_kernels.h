// Combination of data bytes with a repeating key, the work behind the bitwise string
// methods. For i from 0 to la - 1:
//   AND, OR, XOR:  out[i] = a[i] op b[i mod lb]
//   XOR2:          out[i] = a[i] ^ b[i mod lb] ^ (i mod 256)
// `a` holds la bytes, `b` holds lb >= 1 bytes and `out` has room for
// CombineBytesBound(la); nothing outside them is read or written, and `out` may not
// overlap the inputs. la = 0 writes nothing. Every level gives exactly the same bytes;
// the plain byte loops are the reference. (Conventions: simd/simd.h.)
#ifndef QXJ_BYTES_BITWISE_KERNELS_H_
#define QXJ_BYTES_BITWISE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

enum class BitwiseOp { kAnd, kOr, kXor, kXor2 };

// One byte out per data byte.
constexpr int64_t CombineBytesBound(int32_t la) { return la; }

void CombineBytes(BitwiseOp op, const unsigned char *a, int32_t la, const unsigned char *b,
                  int32_t lb, unsigned char *out);
void CombineBytesWith(SimdLevel level, BitwiseOp op, const unsigned char *a, int32_t la,
                      const unsigned char *b, int32_t lb, unsigned char *out);

}  // namespace qxj

#endif  // QXJ_BYTES_BITWISE_KERNELS_H_
