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
#include "simd/vec_dispatch.h"

namespace qxj {

enum class BitwiseOp { kAnd, kOr, kXor, kXor2 };

// One byte out per data byte.
constexpr int64_t CombineBytesBound(int32_t la) { return la; }

void CombineBytes(BitwiseOp op, const unsigned char *a, int32_t la, const unsigned char *b,
                  int32_t lb, unsigned char *out);
void CombineBytesWith(SimdLevel level, BitwiseOp op, const unsigned char *a, int32_t la,
                      const unsigned char *b, int32_t lb, unsigned char *out);

// Key bytes a repeating key keeps after its period: as many as the widest vector form
// reads in one turn.
inline constexpr uint64_t kBitwisePeriodPad = 64;

// The vector forms' whole blocks, returning how many data bytes they did: against a key
// span as long as the data (positions from pos), and against a key of the given
// period followed by kBitwisePeriodPad of its bytes (positions from 0; *key_at gets
// the key offset to go on from, below the period).
QXJ_VEC_DECLARE(uint64_t CombineSpanBlocks(BitwiseOp op, unsigned char *out, const unsigned char *a,
                                           const unsigned char *key, uint64_t n, uint64_t pos));
QXJ_VEC_DECLARE(uint64_t CombineCycleBlocks(BitwiseOp op, unsigned char *out,
                                            const unsigned char *a, uint64_t n,
                                            const unsigned char *key, uint64_t period,
                                            uint64_t *key_at));

}  // namespace qxj

#endif  // QXJ_BYTES_BITWISE_KERNELS_H_
