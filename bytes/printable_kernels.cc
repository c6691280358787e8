// The printable range 32..127 is, read as signed bytes, exactly the values above 31:
// bytes 128..255 are negative. One signed comparison per vector therefore gives the
// lanes to keep. Whatever is shorter than a vector goes through the plain loop.
#include "bytes/printable_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qxj {
namespace {

void PlainReplace(unsigned char *out, const unsigned char *in, size_t n,
                  unsigned char replacement) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    out[i] = (b >= 32 && b <= 127) ? b : replacement;
  }
}

#if defined(__x86_64__)

void Sse2Replace(unsigned char *out, const unsigned char *in, size_t n,
                 unsigned char replacement) {
  const __m128i below = _mm_set1_epi8(31);
  const __m128i r = _mm_set1_epi8(static_cast<char>(replacement));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    const __m128i keep = _mm_cmpgt_epi8(x, below);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_or_si128(_mm_and_si128(keep, x), _mm_andnot_si128(keep, r)));
  }
  PlainReplace(out + i, in + i, n - i, replacement);
}

__attribute__((target("avx2"))) void Avx2Replace(unsigned char *out, const unsigned char *in,
                                                 size_t n, unsigned char replacement) {
  const __m256i below = _mm256_set1_epi8(31);
  const __m256i r = _mm256_set1_epi8(static_cast<char>(replacement));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                        _mm256_blendv_epi8(r, x0, _mm256_cmpgt_epi8(x0, below)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 32),
                        _mm256_blendv_epi8(r, x1, _mm256_cmpgt_epi8(x1, below)));
  }
  if (i + 32 <= n) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                        _mm256_blendv_epi8(r, x, _mm256_cmpgt_epi8(x, below)));
    i += 32;
  }
  PlainReplace(out + i, in + i, n - i, replacement);
}

#endif  // __x86_64__

}  // namespace

void ReplaceNonPrintableWith(SimdLevel level, unsigned char *out, const unsigned char *in,
                             size_t n, unsigned char replacement) {
#if defined(__x86_64__)
  if (level == SimdLevel::kAvx2) return Avx2Replace(out, in, n, replacement);
  if (level == SimdLevel::kSse2) return Sse2Replace(out, in, n, replacement);
#endif
  (void)level;
  PlainReplace(out, in, n, replacement);
}

void ReplaceNonPrintable(unsigned char *out, const unsigned char *in, size_t n,
                         unsigned char replacement) {
  ReplaceNonPrintableWith(BestSimdLevel(), out, in, n, replacement);
}

}  // namespace qxj
