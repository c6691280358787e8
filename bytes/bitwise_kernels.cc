// Each instruction set supplies two loops over a span of data: one against a key span
// as long as the data, one against a key that repeats with a given period and is
// stored with a copy of its first bytes after the period, so that a vector load at any
// key offset below the period reads the right bytes. The vector loops leave whatever
// is shorter than a vector to the plain loop. XOR2's position term is a vector of
// byte lanes that steps by the vector width and wraps at 256 by itself.
// Positions inside the loops are unsigned 64-bit: the entry has checked both lengths
// for 1 or more, and with signed ones GCC lays the cycle loop out about a tenth slower.
#include "bytes/bitwise_kernels.h"

#include <cstdint>
#include <cstring>

#include "frame/buffer_writer.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// Key bytes kept after the period: as many as the widest loop reads in one turn.
constexpr uint64_t kPeriodPad = 64;
// Keys up to this length are repeated into a local buffer; longer keys are used in
// place, one key length of data at a time.
constexpr uint64_t kMaxLocalKey = 4096;
// A short key is repeated to a period of at least this many bytes.
constexpr uint64_t kMinPeriod = 64;

using SpanFn = void (*)(unsigned char *out, const unsigned char *a, const unsigned char *key,
                        uint64_t n, uint64_t pos);
using CycleFn = void (*)(unsigned char *out, const unsigned char *a, uint64_t n,
                         const unsigned char *key, uint64_t period);

struct Kernels {
  SpanFn span;    // out[i] = a[i] op key[i], position pos + i
  CycleFn cycle;  // out[i] = a[i] op key[i mod period], position i
};

// ---- Plain byte loops ----

template <BitwiseOp kOp>
inline unsigned char CombineByte(unsigned char x, unsigned char k, uint64_t pos) {
  if constexpr (kOp == BitwiseOp::kAnd) return static_cast<unsigned char>(x & k);
  if constexpr (kOp == BitwiseOp::kOr) return static_cast<unsigned char>(x | k);
  if constexpr (kOp == BitwiseOp::kXor) return static_cast<unsigned char>(x ^ k);
  if constexpr (kOp == BitwiseOp::kXor2) return static_cast<unsigned char>(x ^ k ^ (pos & 0xFF));
}

template <BitwiseOp kOp>
void PlainSpan(unsigned char *out, const unsigned char *a, const unsigned char *key, uint64_t n,
               uint64_t pos) {
  for (uint64_t i = 0; i < n; ++i) out[i] = CombineByte<kOp>(a[i], key[i], pos + i);
}

template <BitwiseOp kOp>
void PlainCycle(unsigned char *out, const unsigned char *a, uint64_t n, const unsigned char *key,
                uint64_t period) {
  uint64_t j = 0;
  for (uint64_t i = 0; i < n; ++i) {
    out[i] = CombineByte<kOp>(a[i], key[j], i);
    if (++j == period) j = 0;
  }
}

template <BitwiseOp kOp>
constexpr Kernels kPlainKernels = {PlainSpan<kOp>, PlainCycle<kOp>};

#if defined(QXJ_SIMD_X86)

// ---- SSE2, 16 bytes at a time ----

template <BitwiseOp kOp>
inline __m128i Combine128(__m128i x, __m128i k) {
  if constexpr (kOp == BitwiseOp::kAnd) return _mm_and_si128(x, k);
  if constexpr (kOp == BitwiseOp::kOr) return _mm_or_si128(x, k);
  return _mm_xor_si128(x, k);
}

// Lanes pos, pos + 1, ..., pos + 15, each mod 256.
inline __m128i Positions128(uint64_t pos) {
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_add_epi8(iota, _mm_set1_epi8(static_cast<char>(pos & 0xFF)));
}

template <BitwiseOp kOp>
void Sse2Span(unsigned char *out, const unsigned char *a, const unsigned char *key, uint64_t n,
              uint64_t pos) {
  __m128i p = Positions128(pos);
  const __m128i step = _mm_set1_epi8(16);
  uint64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i r = Combine128<kOp>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + i)));
    if constexpr (kOp == BitwiseOp::kXor2) {
      r = _mm_xor_si128(r, p);
      p = _mm_add_epi8(p, step);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), r);
  }
  PlainSpan<kOp>(out + i, a + i, key + i, n - i, pos + i);
}

template <BitwiseOp kOp>
void Sse2Cycle(unsigned char *out, const unsigned char *a, uint64_t n, const unsigned char *key,
               uint64_t period) {
  __m128i p = Positions128(0);
  const __m128i step = _mm_set1_epi8(16);
  uint64_t i = 0, j = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i r = Combine128<kOp>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + j)));
    if constexpr (kOp == BitwiseOp::kXor2) {
      r = _mm_xor_si128(r, p);
      p = _mm_add_epi8(p, step);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), r);
    j += 16;
    if (j >= period) j -= period;
  }
  PlainSpan<kOp>(out + i, a + i, key + j, n - i, i);
}

template <BitwiseOp kOp>
constexpr Kernels kSse2Kernels = {Sse2Span<kOp>, Sse2Cycle<kOp>};

// ---- AVX2, 32 bytes at a time ----

template <BitwiseOp kOp>
QXJ_TARGET_AVX2 inline __m256i Combine256(__m256i x, __m256i k) {
  if constexpr (kOp == BitwiseOp::kAnd) return _mm256_and_si256(x, k);
  if constexpr (kOp == BitwiseOp::kOr) return _mm256_or_si256(x, k);
  return _mm256_xor_si256(x, k);
}

QXJ_TARGET_AVX2 inline __m256i Positions256(uint64_t pos) {
  const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  return _mm256_add_epi8(iota, _mm256_set1_epi8(static_cast<char>(pos & 0xFF)));
}

template <BitwiseOp kOp>
QXJ_TARGET_AVX2 void Avx2Span(unsigned char *out, const unsigned char *a,
                                              const unsigned char *key, uint64_t n, uint64_t pos) {
  __m256i p = Positions256(pos);
  const __m256i step = _mm256_set1_epi8(32);
  uint64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i r =
        Combine256<kOp>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(key + i)));
    if constexpr (kOp == BitwiseOp::kXor2) {
      r = _mm256_xor_si256(r, p);
      p = _mm256_add_epi8(p, step);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), r);
  }
  PlainSpan<kOp>(out + i, a + i, key + i, n - i, pos + i);
}

template <BitwiseOp kOp>
QXJ_TARGET_AVX2 inline __m256i Avx2Step(const unsigned char *a,
                                                        const unsigned char *key, __m256i *p) {
  __m256i r = Combine256<kOp>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i *>(key)));
  if constexpr (kOp == BitwiseOp::kXor2) {
    r = _mm256_xor_si256(r, *p);
    *p = _mm256_add_epi8(*p, _mm256_set1_epi8(32));
  }
  return r;
}

// Two vectors per turn, so the key offset is stepped and wrapped once per 64 bytes.
template <BitwiseOp kOp>
QXJ_TARGET_AVX2 void Avx2Cycle(unsigned char *out, const unsigned char *a,
                                               uint64_t n, const unsigned char *key,
                                               uint64_t period) {
  __m256i p = Positions256(0);
  uint64_t i = 0, j = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i r0 = Avx2Step<kOp>(a + i, key + j, &p);
    const __m256i r1 = Avx2Step<kOp>(a + i + 32, key + j + 32, &p);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 32), r1);
    j += 64;
    if (j >= period) j -= period;
  }
  if (i + 32 <= n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), Avx2Step<kOp>(a + i, key + j, &p));
    i += 32;
    j += 32;
    if (j >= period) j -= period;
  }
  PlainSpan<kOp>(out + i, a + i, key + j, n - i, i);
}

template <BitwiseOp kOp>
constexpr Kernels kAvx2Kernels = {Avx2Span<kOp>, Avx2Cycle<kOp>};

#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)

// ---- NEON, 16 bytes a step, two steps a turn ----

template <BitwiseOp kOp>
inline uint8x16_t CombineNeon(uint8x16_t x, uint8x16_t k) {
  if constexpr (kOp == BitwiseOp::kAnd) return vandq_u8(x, k);
  if constexpr (kOp == BitwiseOp::kOr) return vorrq_u8(x, k);
  return veorq_u8(x, k);
}

// Lanes pos, pos + 1, ..., pos + 15, each mod 256.
inline uint8x16_t PositionsNeon(uint64_t pos) {
  const uint8x16_t iota = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return vaddq_u8(iota, vdupq_n_u8(static_cast<uint8_t>(pos & 0xFF)));
}

template <BitwiseOp kOp>
inline uint8x16_t NeonStep(const unsigned char *a, const unsigned char *key, uint8x16_t *p) {
  uint8x16_t r = CombineNeon<kOp>(Load16(a), Load16(key));
  if constexpr (kOp == BitwiseOp::kXor2) {
    r = veorq_u8(r, *p);
    *p = vaddq_u8(*p, vdupq_n_u8(16));
  }
  return r;
}

template <BitwiseOp kOp>
void NeonSpan(unsigned char *out, const unsigned char *a, const unsigned char *key, uint64_t n,
              uint64_t pos) {
  uint8x16_t p = PositionsNeon(pos);
  uint64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const uint8x16_t r0 = NeonStep<kOp>(a + i, key + i, &p);
    const uint8x16_t r1 = NeonStep<kOp>(a + i + 16, key + i + 16, &p);
    Store16(out + i, r0);
    Store16(out + i + 16, r1);
  }
  if (i + 16 <= n) {
    Store16(out + i, NeonStep<kOp>(a + i, key + i, &p));
    i += 16;
  }
  PlainSpan<kOp>(out + i, a + i, key + i, n - i, pos + i);
}

// The key offset is stepped and wrapped once per 32 bytes: it stays below the period,
// and the pad after the period covers a turn's two loads.
template <BitwiseOp kOp>
void NeonCycle(unsigned char *out, const unsigned char *a, uint64_t n, const unsigned char *key,
               uint64_t period) {
  uint8x16_t p = PositionsNeon(0);
  uint64_t i = 0, j = 0;
  for (; i + 32 <= n; i += 32) {
    const uint8x16_t r0 = NeonStep<kOp>(a + i, key + j, &p);
    const uint8x16_t r1 = NeonStep<kOp>(a + i + 16, key + j + 16, &p);
    Store16(out + i, r0);
    Store16(out + i + 16, r1);
    j += 32;
    if (j >= period) j -= period;
  }
  if (i + 16 <= n) {
    Store16(out + i, NeonStep<kOp>(a + i, key + j, &p));
    i += 16;
    j += 16;
    if (j >= period) j -= period;
  }
  PlainSpan<kOp>(out + i, a + i, key + j, n - i, i);
}

template <BitwiseOp kOp>
constexpr Kernels kNeonKernels = {NeonSpan<kOp>, NeonCycle<kOp>};

#endif  // QXJ_SIMD_NEON

template <BitwiseOp kOp>
const Kernels &KernelsFor(SimdLevel level) {
#if defined(QXJ_SIMD_X86)
  if (level == SimdLevel::kAvx2) return kAvx2Kernels<kOp>;
  if (level == SimdLevel::kSsse3 || level == SimdLevel::kSse2) return kSse2Kernels<kOp>;
#endif
#if defined(QXJ_SIMD_NEON)
  if (level == SimdLevel::kNeon) return kNeonKernels<kOp>;
#endif
  (void)level;
  return kPlainKernels<kOp>;
}

const Kernels &KernelsFor(SimdLevel level, BitwiseOp op) {
  switch (op) {
    case BitwiseOp::kAnd: return KernelsFor<BitwiseOp::kAnd>(level);
    case BitwiseOp::kOr: return KernelsFor<BitwiseOp::kOr>(level);
    case BitwiseOp::kXor: return KernelsFor<BitwiseOp::kXor>(level);
    case BitwiseOp::kXor2: break;
  }
  return KernelsFor<BitwiseOp::kXor2>(level);
}

}  // namespace

void CombineBytesWith(SimdLevel level, BitwiseOp op, const unsigned char *a, int32_t la32,
                      const unsigned char *b, int32_t lb32, unsigned char *out) {
  if (la32 <= 0 || lb32 <= 0) return;
  const uint64_t la = static_cast<uint64_t>(la32), lb = static_cast<uint64_t>(lb32);
  const Kernels &k = KernelsFor(level, op);
  if (la <= lb) {
    k.span(out, a, b, la, 0);
  } else if (lb <= kMaxLocalKey) {
    // A short key is repeated to at least kMinPeriod bytes so that the vector loop is
    // not cut at every repetition; the period stays a whole number of keys.
    alignas(64) unsigned char local[kMaxLocalKey + kPeriodPad];
    const uint64_t period = lb >= kMinPeriod ? lb : (kMinPeriod + lb - 1) / lb * lb;
    // The key repeated from its first byte: each copy starts at a multiple of lb.
    FillRepeated(local, static_cast<int64_t>(period + kPeriodPad), b, static_cast<int64_t>(lb));
    k.cycle(out, a, la, local, period);
  } else {
    for (uint64_t off = 0; off < la; off += lb) {
      const uint64_t n = la - off < lb ? la - off : lb;
      k.span(out + off, a + off, b, n, off);
    }
  }
}

void CombineBytes(BitwiseOp op, const unsigned char *a, int32_t la, const unsigned char *b,
                  int32_t lb, unsigned char *out) {
  CombineBytesWith(BestSimdLevel(), op, a, la, b, lb, out);
}

}  // namespace qxj
