// How a kernel names its per-level forms and picks one: the one dispatch idiom.
//
//   QXJ_VEC_DECLARE(int32_t FooBlocks(const unsigned char *in, int32_t n));
//       declares the function in the namespace of every level this build compiles
//       (the kernel's *_vec.cc defines it once, compiled per level);
//   switch (level) {
//     QXJ_VEC_CASES(FooBlocks(in, n))
//     default: return PlainFoo(in, n);
//   }
//       returns the call in the namespace of `level`; levels this build has no form
//       of (and kPlain) take the default, the plain loop.
//   QXJ_VEC_BLOCK16_DECLARE(...), QXJ_VEC_BLOCK16_CASES(...)
//       the same for a step over one 16-byte block that needs byte shuffles: SSSE3's
//       form serves AVX2 as well, NEON has its own, and SSE2 and kPlain take the
//       default; HasBlock16Form(level) tells whether the level has such a form, and
//       QXJ_VEC_BLOCK16_NS names the namespace of the forms (for AVX2 code to call);
//   SixteenLaneLevel(level), BlocksThenSixteenLanes(level, n, blocks)
//       the level to finish with where a kernel's blocks leave too much of a short
//       input to its plain loop at AVX2, and the two passes run one after the other.
#ifndef QXJ_SIMD_VEC_DISPATCH_H_
#define QXJ_SIMD_VEC_DISPATCH_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

// The level whose forms of 16 lanes take on what the blocks of a level of 32 lanes
// leave (from AVX2, up to 31 bytes; the SSSE3 forms take 16 of them): the level itself
// where it has 16 lanes or none.
constexpr SimdLevel SixteenLaneLevel(SimdLevel level) {
  return level == SimdLevel::kAvx2 ? SimdLevel::kSsse3 : level;
}

// A kernel's blocks at `level` from the start of its n bytes, then, where that level
// has 32 lanes and 16 bytes or more are left, at SixteenLaneLevel(level) from where they
// stopped: blocks(level, i) runs one level's blocks from i and returns where they
// stopped, which this returns in the end.
template <class Blocks>
int64_t BlocksThenSixteenLanes(SimdLevel level, int32_t n, Blocks blocks) {
  int64_t i = blocks(level, 0);
  if (level != SixteenLaneLevel(level) && n - i >= 16) i = blocks(SixteenLaneLevel(level), i);
  return i;
}

}  // namespace qxj

#if !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__i386__))
#define QXJ_VEC_DECLARE(...)              \
  namespace vec_sse2 { __VA_ARGS__; }     \
  namespace vec_ssse3 { __VA_ARGS__; }    \
  namespace vec_avx2 { __VA_ARGS__; }     \
  static_assert(true)
#define QXJ_VEC_CASES(...)                                     \
  case ::qxj::SimdLevel::kSse2: return vec_sse2::__VA_ARGS__;   \
  case ::qxj::SimdLevel::kSsse3: return vec_ssse3::__VA_ARGS__; \
  case ::qxj::SimdLevel::kAvx2: return vec_avx2::__VA_ARGS__;
#define QXJ_VEC_BLOCK16_DECLARE(...)   \
  namespace vec_ssse3 { __VA_ARGS__; } \
  static_assert(true)
#define QXJ_VEC_BLOCK16_LEVELS \
  case ::qxj::SimdLevel::kSsse3:  \
  case ::qxj::SimdLevel::kAvx2:
#define QXJ_VEC_BLOCK16_CASES(...) QXJ_VEC_BLOCK16_LEVELS return vec_ssse3::__VA_ARGS__;
#define QXJ_VEC_BLOCK16_NS vec_ssse3
#elif !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__aarch64__) && \
    !defined(__AARCH64EB__)
#define QXJ_VEC_DECLARE(...)          \
  namespace vec_neon { __VA_ARGS__; } \
  static_assert(true)
#define QXJ_VEC_CASES(...) \
  case ::qxj::SimdLevel::kNeon: return vec_neon::__VA_ARGS__;
#define QXJ_VEC_BLOCK16_DECLARE(...) QXJ_VEC_DECLARE(__VA_ARGS__)
#define QXJ_VEC_BLOCK16_LEVELS case ::qxj::SimdLevel::kNeon:
#define QXJ_VEC_BLOCK16_CASES(...) QXJ_VEC_CASES(__VA_ARGS__)
#define QXJ_VEC_BLOCK16_NS vec_neon
#else
#define QXJ_VEC_DECLARE(...) static_assert(true)
#define QXJ_VEC_CASES(...)
#define QXJ_VEC_BLOCK16_DECLARE(...) static_assert(true)
#define QXJ_VEC_BLOCK16_LEVELS
#define QXJ_VEC_BLOCK16_CASES(...)
#endif

namespace qxj {

// Whether QXJ_VEC_BLOCK16_CASES has a form for `level`.
constexpr bool HasBlock16Form(SimdLevel level) {
  switch (level) {
    QXJ_VEC_BLOCK16_LEVELS return true;
    default: return false;
  }
}

}  // namespace qxj

#endif  // QXJ_SIMD_VEC_DISPATCH_H_
