// Which level this compilation of a *_vec.cc file is for. The build defines one of
// QXJ_VEC_FOR_SSE2, _SSSE3, _AVX2 or _NEON together with that level's flags; this
// header checks the two agree and names the level's namespace, QXJ_VEC_NS. On the
// other processor family, or in a build of plain loops only, QXJ_VEC_NS stays
// undefined and the file compiles to nothing (the wrapper the build makes tests it).
//
// QXJ_VEC_BLOCK16 marks the compilations whose forms of a step over one 16-byte block
// with byte shuffles serve their processor family: SSSE3 (for AVX2 too) and NEON
// (simd/vec_dispatch.h, QXJ_VEC_BLOCK16_CASES). A *_vec.cc file defines such a step
// only under it.
#ifndef QXJ_SIMD_VEC_TARGET_H_
#define QXJ_SIMD_VEC_TARGET_H_

#if !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__i386__))
#if defined(QXJ_VEC_FOR_SSE2)
#define QXJ_VEC_NS vec_sse2
#define QXJ_VEC_X86_128 1
#elif defined(QXJ_VEC_FOR_SSSE3)
#if !defined(__SSSE3__)
#error "the SSSE3 form is compiled without SSSE3"
#endif
#define QXJ_VEC_NS vec_ssse3
#define QXJ_VEC_X86_128 1
#define QXJ_VEC_BLOCK16 1
#elif defined(QXJ_VEC_FOR_AVX2)
#if !defined(__AVX2__)
#error "the AVX2 form is compiled without AVX2"
#endif
#define QXJ_VEC_NS vec_avx2
#define QXJ_VEC_X86_256 1
#endif
#elif !defined(QXJ_PLAIN_ONLY) && defined(__GNUC__) && defined(__aarch64__) && \
    !defined(__AARCH64EB__)
#if defined(QXJ_VEC_FOR_NEON)
#define QXJ_VEC_NS vec_neon
#define QXJ_VEC_ARM_NEON 1
#define QXJ_VEC_BLOCK16 1
#endif
#endif

#endif  // QXJ_SIMD_VEC_TARGET_H_
