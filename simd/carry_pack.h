// The carry-and-pack loop shared by the decoders whose escapes shrink the data (MySQL,
// yEnc, URL): each block is decoded whole, every lane as its plain byte or, where an
// escape starts, as what the escape stands for; the lanes the escapes consumed are
// squeezed out with a byte shuffle, and a consumed lane that lies in the next block is
// dropped there (the carry). A block without escape characters is stored as it is.
//
// A decoder D supplies, for 16 lanes (SSSE3 or NEON) and 32 lanes (AVX2) at `at`:
//   static constexpr int32_t kReach;    bytes past a block that it reads (1 or 2)
//   MarksN(v)                           lanes holding its escape character
//   PlainN(v)                           the block as decoded when nothing is escaped
//   EscapedN(at, v, marks, plain, m, &decoded, &consumed)
//       the decoded block, and the lanes after escape starts that the escapes among
//       the lanes in m (escape characters not consumed by the block before) take
#ifndef QXJ_SIMD_CARRY_PACK_H_
#define QXJ_SIMD_CARRY_PACK_H_

#include <cstdint>

#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {

// How many of a block's first lanes the carry says were consumed already: 0, 1, or
// (for three-byte escapes) 2.
inline int32_t CarriedLanes(unsigned carry) { return carry == 0 ? 0 : carry == 1 ? 1 : 2; }

#if defined(QXJ_SIMD_X86)
// One block of sixteen at `at`, with D::kReach more bytes readable after it.
template <class D>
QXJ_TARGET_SSSE3 inline unsigned char *CarryPackBlock16(const D &d, const unsigned char *at,
                                                        unsigned &carry, unsigned char *p) {
  const __m128i v = Load16(at);
  const __m128i marks = d.Marks16(v);
  const __m128i plain = d.Plain16(v);
  const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(marks)) & ~carry;
  if ((m | carry) == 0) {
    Store16(p, plain);
    return p + 16;
  }
  __m128i decoded;
  uint64_t consumed;
  d.Escaped16(at, v, marks, plain, m, &decoded, &consumed);
  const unsigned drop = static_cast<unsigned>(consumed) | carry;
  carry = drop >> 16;
  return StorePacked16(decoded, ~drop, p);
}

// Blocks of sixteen from in + i on while they and their reach lie within n (measured
// as what is left, which cannot pass the 32-bit range as i + 16 can); advances i
// and returns the output position. The output never runs ahead of the input.
template <class D>
QXJ_TARGET_SSSE3 inline unsigned char *CarryPack16(const D &d, const unsigned char *in,
                                                   int32_t n, int32_t &i, unsigned &carry,
                                                   unsigned char *p) {
  for (; n - i >= 16 + D::kReach; i += 16) p = CarryPackBlock16(d, in + i, carry, p);
  return p;
}

// Blocks of thirty-two, then of sixteen.
template <class D>
QXJ_TARGET_AVX2 inline unsigned char *CarryPack32(const D &d, const unsigned char *in,
                                                  int32_t n, int32_t &i, unsigned &carry,
                                                  unsigned char *p) {
  for (; n - i >= 32 + D::kReach; i += 32) {
    const __m256i v = Load32(in + i);
    const __m256i marks = d.Marks32(v);
    const __m256i plain = d.Plain32(v);
    const uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(marks)) & ~carry;
    if ((m | carry) == 0) {
      Store32(p, plain);
      p += 32;
      continue;
    }
    __m256i decoded;
    uint64_t consumed;
    d.Escaped32(in + i, v, marks, plain, m, &decoded, &consumed);
    const uint64_t drop = consumed | carry;
    carry = static_cast<unsigned>(drop >> 32);
    const unsigned keep = ~static_cast<unsigned>(drop);
    p = StorePacked16(_mm256_castsi256_si128(decoded), keep, p);
    p = StorePacked16(_mm256_extracti128_si256(decoded, 1), keep >> 16, p);
  }
  return CarryPack16(d, in, n, i, carry, p);
}
#elif defined(QXJ_SIMD_NEON)
// The sixteen-lane loop with NEON vectors. A clean block is told by one reduction,
// before the lane mask is built: without a movemask that takes several instructions.
template <class D>
inline unsigned char *CarryPackBlock16(const D &d, const unsigned char *at, unsigned &carry,
                                       unsigned char *p) {
  const uint8x16_t v = Load16(at);
  const uint8x16_t marks = d.Marks16(v);
  const uint8x16_t plain = d.Plain16(v);
  if (carry == 0 && !AnyLane(marks)) {
    Store16(p, plain);
    return p + 16;
  }
  const unsigned m = MoveMask16(marks) & ~carry;
  uint8x16_t decoded;
  uint64_t consumed;
  d.Escaped16(at, v, marks, plain, m, &decoded, &consumed);
  const unsigned drop = static_cast<unsigned>(consumed) | carry;
  carry = drop >> 16;
  return StorePacked16(decoded, ~drop, p);
}

template <class D>
inline unsigned char *CarryPack16(const D &d, const unsigned char *in, int32_t n, int32_t &i,
                                  unsigned &carry, unsigned char *p) {
  for (; n - i >= 16 + D::kReach; i += 16) p = CarryPackBlock16(d, in + i, carry, p);
  return p;
}
#endif

}  // namespace qxj

#endif  // QXJ_SIMD_CARRY_PACK_H_
