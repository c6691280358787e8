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
#ifndef QXJ_SIMD_VEC_DISPATCH_H_
#define QXJ_SIMD_VEC_DISPATCH_H_

#include "simd/level.h"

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
#elif !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__aarch64__) && \
    !defined(__AARCH64EB__)
#define QXJ_VEC_DECLARE(...)          \
  namespace vec_neon { __VA_ARGS__; } \
  static_assert(true)
#define QXJ_VEC_CASES(...) \
  case ::qxj::SimdLevel::kNeon: return vec_neon::__VA_ARGS__;
#else
#define QXJ_VEC_DECLARE(...) static_assert(true)
#define QXJ_VEC_CASES(...)
#endif

#endif  // QXJ_SIMD_VEC_DISPATCH_H_
