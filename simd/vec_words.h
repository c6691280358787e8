// 64-bit lanes for the width-generic vector type (simd/vec.h), for the kernels that do
// 64-bit integer arithmetic in every lane, such as drawing from a counter-based
// generator. No level here multiplies 64-bit lanes in one instruction, so the product
// is made of 32-bit ones, the same way everywhere.
//
//   Words, kWords           unsigned 64-bit lanes, kBytes / 8 of them
//   LoadWords(p)            kWords values from p (any address)
//   StoreWords(p, v)        the lanes at p, lane 0 first, each low byte first
//   SplatWords(w)
//   Add, And, Or, Xor       lane by lane, Add modulo 2^64
//   ShiftRight<k>, ShiftLeft<k>    each lane's, k from 1 to 63
//   MulLow32(v, f)          each lane's low 32 bits times f, the whole 64-bit product
//   Mul(v, c)               each lane times c, modulo 2^64
//   StoreWordUnits(p, v)    the low 16 bits of each lane (lanes below 2^16), lane 0
//                           first, low byte first: 2 * kWords bytes
#ifndef QXJ_SIMD_VEC_WORDS_H_
#define QXJ_SIMD_VEC_WORDS_H_

#include <cstdint>
#include <cstring>

#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

inline constexpr int kWords = kBytes / 8;

#if defined(QXJ_VEC_X86_128) || defined(QXJ_VEC_X86_256)
#if defined(QXJ_VEC_X86_256)
#define QXJ_WORDS_OP(op) _mm256_##op
#define QXJ_WORDS_SI(op) _mm256_##op##_si256
#else
#define QXJ_WORDS_OP(op) _mm_##op
#define QXJ_WORDS_SI(op) _mm_##op##_si128
#endif

struct Words { Reg r; };

inline Words LoadWords(const uint64_t *p) {
  return {QXJ_WORDS_SI(loadu)(reinterpret_cast<const Reg *>(p))};
}
inline void StoreWords(unsigned char *p, Words v) {
  QXJ_WORDS_SI(storeu)(reinterpret_cast<Reg *>(p), v.r);
}
inline Words SplatWords(uint64_t w) { return {QXJ_WORDS_OP(set1_epi64x)(static_cast<long long>(w))}; }
inline Words Add(Words a, Words b) { return {QXJ_WORDS_OP(add_epi64)(a.r, b.r)}; }
template <int k>
inline Words ShiftRight(Words a) { return {QXJ_WORDS_OP(srli_epi64)(a.r, k)}; }
template <int k>
inline Words ShiftLeft(Words a) { return {QXJ_WORDS_OP(slli_epi64)(a.r, k)}; }
inline Words MulLow32(Words a, uint32_t f) {
  return {QXJ_WORDS_OP(mul_epu32)(a.r, QXJ_WORDS_OP(set1_epi64x)(static_cast<long long>(f)))};
}

inline void StoreWordUnits(unsigned char *p, Words v) {
#if defined(QXJ_VEC_X86_256)
  // The low 32 bits of the four lanes into the low half, then packed to 16 bits.
  const __m256i low = _mm256_permutevar8x32_epi32(v.r, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
  const __m128i four = _mm256_castsi256_si128(low);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi32(four, four));
#else
  const __m128i two = _mm_shufflelo_epi16(_mm_shuffle_epi32(v.r, _MM_SHUFFLE(3, 3, 2, 0)),
                                          _MM_SHUFFLE(3, 3, 2, 0));
  const int32_t units = _mm_cvtsi128_si32(two);
  std::memcpy(p, &units, 4);
#endif
}

#undef QXJ_WORDS_OP
#undef QXJ_WORDS_SI
#elif defined(QXJ_VEC_ARM_NEON)
struct Words { uint64x2_t r; };

inline Words LoadWords(const uint64_t *p) { return {vld1q_u64(p)}; }
inline void StoreWords(unsigned char *p, Words v) { vst1q_u8(p, vreinterpretq_u8_u64(v.r)); }
inline Words SplatWords(uint64_t w) { return {vdupq_n_u64(w)}; }
inline Words Add(Words a, Words b) { return {vaddq_u64(a.r, b.r)}; }
inline Words And(Words a, Words b) { return {vandq_u64(a.r, b.r)}; }
inline Words Or(Words a, Words b) { return {vorrq_u64(a.r, b.r)}; }
inline Words Xor(Words a, Words b) { return {veorq_u64(a.r, b.r)}; }
template <int k>
inline Words ShiftRight(Words a) { return {vshrq_n_u64(a.r, k)}; }
template <int k>
inline Words ShiftLeft(Words a) { return {vshlq_n_u64(a.r, k)}; }
inline Words MulLow32(Words a, uint32_t f) { return {vmull_u32(vmovn_u64(a.r), vdup_n_u32(f))}; }

inline void StoreWordUnits(unsigned char *p, Words v) {
  const uint16x4_t units = vmovn_u32(vcombine_u32(vmovn_u64(v.r), vdup_n_u32(0)));
  const uint32_t both = vget_lane_u32(vreinterpret_u32_u16(units), 0);
  std::memcpy(p, &both, 4);
}
#endif

// (a_high * 2^32 + a_low) * c = a_low * c_low + (a_high * c_low + a_low * c_high) * 2^32,
// modulo 2^64.
inline Words Mul(Words a, uint64_t c) {
  const uint32_t c_low = static_cast<uint32_t>(c), c_high = static_cast<uint32_t>(c >> 32);
  const Words cross = Add(MulLow32(ShiftRight<32>(a), c_low), MulLow32(a, c_high));
  return Add(MulLow32(a, c_low), ShiftLeft<32>(cross));
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#endif  // QXJ_SIMD_VEC_WORDS_H_
