// The carry-and-pack loop of the decoders whose escapes shrink the data (MySQL, yEnc,
// URL), over the width-generic type (simd/vec.h): each block is decoded whole, every
// lane as its plain byte or, where an escape starts, as what the escape stands for; the
// lanes the escapes consumed are squeezed out by left-packing, and a consumed lane that
// lies in the next block is dropped there (the carry). A block without escape
// characters is stored as it is. Not on SSE2, which cannot pack.
//
// A decoder D supplies, for a block v at `at`:
//   static constexpr int32_t kReach;    bytes past a block that it reads (1 or 2)
//   Marks(v)                            lanes holding its escape character
//   Plain(v)                            the block as decoded when nothing is escaped
//   Escaped(at, v, marks, plain, m, &decoded, &consumed)
//       the decoded block, and the lanes after escape starts that the escapes among
//       the lanes in m (escape characters not consumed by the block before) take
#ifndef QXJ_SIMD_VEC_CARRY_PACK_H_
#define QXJ_SIMD_VEC_CARRY_PACK_H_

#include <cstdint>

#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

// How many of a block's first lanes the carry says were consumed already: 0, 1, or
// (for three-byte escapes) 2.
inline int32_t CarriedLanes(uint32_t carry) { return carry == 0 ? 0 : carry == 1 ? 1 : 2; }

// Blocks from in + i on while they and their reach lie within n; advances i and
// returns the output position. The output never runs ahead of the input.
template <class D>
unsigned char *CarryPack(const D &d, const unsigned char *in, int32_t n, int32_t &i,
                         uint32_t &carry, unsigned char *p) {
  constexpr uint32_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  // Counted, so that the loop of blocks without escapes has one step and one test.
  const int64_t blocks = n - i >= D::kReach ? (n - i - D::kReach) / kBytes : 0;
  const unsigned char *at = in + i;
  for (int64_t k = 0; k < blocks; ++k, at += kBytes) {
    const Bytes v = LoadBytes(at);
    const Mask8 marks = d.Marks(v);
    const Bytes plain = d.Plain(v);
    // One branch on both: where escapes are common, one at a block's end (the carry)
    // comes at random, and a branch on that alone is mispredicted as often.
    if (!(Any(marks) | (carry != 0))) {
      StoreBytes(p, plain);
      p += kBytes;
      continue;
    }
    const uint32_t m = Bits(marks) & ~carry;
    Bytes decoded;
    uint64_t consumed;
    d.Escaped(at, v, marks, plain, m, &decoded, &consumed);
    const uint64_t drop = consumed | carry;
    carry = static_cast<uint32_t>(drop >> kBytes);
    p = StorePacked(decoded, ~static_cast<uint32_t>(drop) & kAllLanes, p);
  }
  i += static_cast<int32_t>(blocks * kBytes);
  return p;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#endif  // QXJ_SIMD_VEC_CARRY_PACK_H_
