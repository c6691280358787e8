// The printable range 32..127 is, read as signed bytes, exactly the values above 31:
// bytes 128..255 are negative. One signed comparison per vector therefore gives the
// lanes to keep (the comparison instruction is signed whatever char is). Whatever is
// shorter than a vector goes through the plain loop.
#include "bytes/printable_kernels.h"

#include "simd/simd.h"

namespace qxj {
namespace {

// Defines the result the vector versions must match, and also finishes their tails, where n may be
// 0.
void PlainReplace(const unsigned char *in, int64_t n, unsigned char replacement,
                  unsigned char *out) {
  for (int64_t i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    out[i] = (b >= 32 && b <= 127) ? b : replacement;
  }
}

#if defined(QXJ_SIMD_X86)

void Sse2Replace(const unsigned char *in, int64_t n, unsigned char replacement,
                 unsigned char *out) {
  const __m128i below = _mm_set1_epi8(31);
  const __m128i r = _mm_set1_epi8(static_cast<char>(replacement));
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = Load16(in + i);
    // Lanes become 0xFF to keep or 0x00 to replace: 0x20 (32) and 0x7F (127) exceed 31, while 0x1F
    // (31) and 0x80 (-128 when signed) do not.
    const __m128i keep = _mm_cmpgt_epi8(x, below);
    // Merges without a branch: keep lets x through, its complement lets r through, and no lane
    // gets both.
    Store16(out + i, _mm_or_si128(_mm_and_si128(keep, x), _mm_andnot_si128(keep, r)));
  }
  // At most 15 bytes are left here, since a full 16 would have taken another turn.
  PlainReplace(in + i, n - i, replacement, out + i);
}

QXJ_TARGET_AVX2 void Avx2Replace(const unsigned char *in, int64_t n, unsigned char replacement,
                                 unsigned char *out) {
  const __m256i below = _mm256_set1_epi8(31);
  const __m256i r = _mm256_set1_epi8(static_cast<char>(replacement));
  int64_t i = 0;
  // Two vectors a turn, then at most one single vector, then the plain loop: n = 100 is handled as
  // 64, 32 and 4 bytes.
  for (; i + 64 <= n; i += 64) {
    const __m256i x0 = Load32(in + i);
    const __m256i x1 = Load32(in + i + 32);
    // The argument order matters: the replacement comes first and the data second, so lanes with a
    // set mask take the data.
    Store32(out + i, SelectBytes256(r, x0, _mm256_cmpgt_epi8(x0, below)));
    Store32(out + i + 32, SelectBytes256(r, x1, _mm256_cmpgt_epi8(x1, below)));
  }
  if (i + 32 <= n) {
    const __m256i x = Load32(in + i);
    Store32(out + i, SelectBytes256(r, x, _mm256_cmpgt_epi8(x, below)));
    i += 32;
  }
  PlainReplace(in + i, n - i, replacement, out + i);
}

#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)

// The same signed comparison, two vectors a turn.
inline uint8x16_t ReplaceNeon16(uint8x16_t x, uint8x16_t r) {
  const uint8x16_t keep = vcgtq_s8(vreinterpretq_s8_u8(x), vdupq_n_s8(31));
  // Each bit comes from x where keep is set and from r elsewhere; keep is all ones or all zeros
  // per lane, so whole bytes are chosen.
  return vbslq_u8(keep, x, r);
}

void NeonReplace(const unsigned char *in, int64_t n, unsigned char replacement,
                 unsigned char *out) {
  const uint8x16_t r = vdupq_n_u8(replacement);
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const uint8x16_t x0 = Load16(in + i);
    const uint8x16_t x1 = Load16(in + i + 16);
    Store16(out + i, ReplaceNeon16(x0, r));
    Store16(out + i + 16, ReplaceNeon16(x1, r));
  }
  // Fewer than 32 bytes remain, so one 16-byte step is enough: n = 57 goes as 32, 16 and 9.
  if (i + 16 <= n) {
    Store16(out + i, ReplaceNeon16(Load16(in + i), r));
    i += 16;
  }
  PlainReplace(in + i, n - i, replacement, out + i);
}

#endif  // QXJ_SIMD_NEON

}  // namespace

// The level is taken as given, with no check against the processor, so a caller must pass one that
// it supports.
void ReplaceNonPrintableWith(SimdLevel level, const unsigned char *in, int32_t n,
                             unsigned char replacement, unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return Avx2Replace(in, n, replacement, out);
    // Shares the SSE2 loop, which uses no later instructions.
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return Sse2Replace(in, n, replacement, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return NeonReplace(in, n, replacement, out);
#endif
    // Also catches levels whose vector code is not compiled into this build.
    default: return PlainReplace(in, n, replacement, out);
  }
}

void ReplaceNonPrintable(const unsigned char *in, int32_t n, unsigned char replacement,
                         unsigned char *out) {
  ReplaceNonPrintableWith(BestSimdLevel(), in, n, replacement, out);
}

}  // namespace qxj
