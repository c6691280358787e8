// The vector layer's one platform header: which vector family this build has, the
// compiler's spellings for per-function instruction sets, and the few intrinsics that a
// compiler gets wrong or a family lacks. Another compiler or processor family is this
// header's work.
//
// Families. x86 (64- and 32-bit; a 32-bit build is made with -msse2): SSE2 is the
// baseline and compiled in everywhere, SSSE3 and AVX2 are compiled per function and
// chosen at run time. ARM64: Advanced SIMD (NEON) is part of ARMv8-A, so no run-time
// check is needed, and its sixteen-lane forms take the shape of the SSSE3 ones (a byte
// table lookup stands in for the byte shuffle). Without either, or when built with
// QXJ_PLAIN_ONLY, only plain loops exist.
//
// The kernels are written once over the width-generic vector type of simd/vec.h and
// compiled per level; this header serves the kernels not yet moved onto it, and the
// detector. Kernel conventions, followed by every kernel:
//   Foo(in, n, ..., out)           with the best level (simd/level.h)
//   FooWith(level, in, n, ..., out)  with a given level the processor supports; a level a
//                                  kernel has no form for runs its nearest lower form
//   FooBound(n)                    the bytes `out` must have room for
// Lengths are int32_t, as host string lengths are; the bounds are int64_t so that they
// cannot wrap. A kernel reads nothing past its n input bytes and writes nothing past its
// bound; kernels whose output length varies return it. Bytes are unsigned char
// throughout, so that no result depends on the signedness of char.
#ifndef QXJ_SIMD_SIMD_H_
#define QXJ_SIMD_SIMD_H_

#include <cstdint>

#if !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__i386__))
#define QXJ_SIMD_X86 1
#include <immintrin.h>
#elif !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__aarch64__) && \
    !defined(__AARCH64EB__)
// Little-endian only: the lane masks and pack controls read lane 0 as the low byte.
#define QXJ_SIMD_NEON 1
#include <arm_neon.h>
#endif

#if defined(QXJ_SIMD_X86)
// Functions that use more than the baseline say so; callers choose them at run time.
#define QXJ_TARGET_SSSE3 __attribute__((target("ssse3")))
#define QXJ_TARGET_AVX2 __attribute__((target("avx2")))

namespace qxj {

// Whether the processor has SSSE3 / AVX2 (the compiler's own processor query).
inline bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
inline bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

// Each byte of if_set where the matching mask byte has its top bit set, else of
// if_clear: what _mm256_blendv_epi8 does. GCC 12 rewrites that intrinsic into a
// comparison in plain `char`, which under -funsigned-char never sees a set top bit
// and so always picks if_clear; the comparison is written here in signed char, and
// both compilers still emit the one blend instruction for it.
QXJ_TARGET_AVX2 inline __m256i SelectBytes256(__m256i if_clear, __m256i if_set, __m256i mask) {
#if defined(__clang__)
  return _mm256_blendv_epi8(if_clear, if_set, mask);
#else
  typedef signed char Bytes32 __attribute__((vector_size(32)));
  return (__m256i)((Bytes32)mask < Bytes32{} ? (Bytes32)if_set : (Bytes32)if_clear);
#endif
}

// Sixteen bytes from, and to, any address.
inline __m128i Load16(const unsigned char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void Store16(unsigned char *p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}
QXJ_TARGET_AVX2 inline __m256i Load32(const unsigned char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
QXJ_TARGET_AVX2 inline void Store32(unsigned char *p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

}  // namespace qxj
#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)
namespace qxj {

// Sixteen bytes from, and to, any address.
inline uint8x16_t Load16(const unsigned char *p) { return vld1q_u8(p); }
inline void Store16(unsigned char *p, uint8x16_t v) { vst1q_u8(p, v); }

// Advanced SIMD has no movemask: for lanes that are all ones or all zeros (what the
// comparisons give), lane j becomes bit j by weighting each half's lanes 1 to 128 and
// adding across each half.
inline unsigned MoveMask16(uint8x16_t mask) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t w = vandq_u8(mask, weights);
  return static_cast<unsigned>(vaddv_u8(vget_low_u8(w))) |
         (static_cast<unsigned>(vaddv_u8(vget_high_u8(w))) << 8);
}

// Whether any lane of a comparison result is set: one reduction, for the blocks that
// are most often clean.
inline bool AnyLane(uint8x16_t mask) { return vmaxvq_u8(mask) != 0; }

}  // namespace qxj
#endif  // QXJ_SIMD_NEON

#endif  // QXJ_SIMD_SIMD_H_
