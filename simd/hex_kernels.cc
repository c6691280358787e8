// Hex loops. The plain loops are the rule through 256-entry tables. The encoder's vector
// blocks are one algorithm for every level (hex_kernels_vec.cc). The decoder's SSE2
// and AVX2 loops read values by comparisons, sixteen and thirty-two pairs at a time;
// its NEON loop does the same with the de-interleaving load doing the pairing. Every
// loop leaves its last bytes to the plain loop.
#include "simd/hex_kernels.h"

#include <cstring>

#include "simd/hex_digits.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// Encodes in[i..n) to out + 2i.
void EncodeTail(const unsigned char *in, int32_t n, int32_t i, unsigned char *out) {
  for (; i < n; ++i) std::memcpy(out + 2 * static_cast<int64_t>(i), kHexDigitPairs[in[i]].c, 2);
}

// Decodes pairs i..k into out + i.
void DecodeTail(const unsigned char *in, int32_t k, int32_t i, unsigned char *out) {
  for (; i < k; ++i) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    out[i] = static_cast<unsigned char>((kHexDigitValues[p[0]] << 4) | kHexDigitValues[p[1]]);
  }
}

#if defined(QXJ_SIMD_X86)
void DecodeSse2(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  // Sixteen pairs at a time; each pair, a little-endian 16-bit lane, becomes
  // (first << 4) | second in its low byte.
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  auto pairs = [&](__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low_byte), 4),
                        _mm_srli_epi16(v, 8));
  };
  for (; i + 16 <= k; i += 16) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    const __m128i a = HexDigitValues16(Load16(p));
    const __m128i b = HexDigitValues16(Load16(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_packus_epi16(pairs(a), pairs(b)));
  }
  DecodeTail(in, k, i, out);
}

// Each pair, a little-endian 16-bit lane, becomes (first << 4) | second in its low byte.
QXJ_TARGET_AVX2 inline __m256i Pairs32(__m256i v) {
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x00FF)), 4),
                         _mm256_srli_epi16(v, 8));
}

// Thirty-two pairs at a time; the pack works within 128-bit halves, so its 64-bit
// quarters are put back in order.
QXJ_TARGET_AVX2 void DecodeAvx2(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  for (; i + 32 <= k; i += 32) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    const __m256i a = HexDigitValues32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
    const __m256i b = HexDigitValues32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)));
    const __m256i packed = _mm256_packus_epi16(Pairs32(a), Pairs32(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  DecodeTail(in, k, i, out);
}
#endif

#if defined(QXJ_SIMD_NEON)
// Sixteen pairs at a time: the de-interleaving load parts first and second characters.
void DecodeNeon(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  for (; i + 16 <= k; i += 16) {
    const uint8x16x2_t c = vld2q_u8(in + 2 * static_cast<int64_t>(i));
    Store16(out + i, vorrq_u8(vshlq_n_u8(HexDigitValues16(c.val[0]), 4),
                              HexDigitValues16(c.val[1])));
  }
  DecodeTail(in, k, i, out);
}
#endif

void DecodePlain(const unsigned char *in, int32_t k, unsigned char *out) {
  DecodeTail(in, k, 0, out);
}

int32_t EncodeHexBlocksWith(SimdLevel level, const unsigned char *in, int32_t n,
                            unsigned char *out) {
  switch (level) {
    QXJ_VEC_CASES(EncodeHexBlocks(in, n, out))
    default: return 0;
  }
}

}  // namespace

void EncodeHexWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
  EncodeTail(in, n, EncodeHexBlocksWith(level, in, n, out), out);
}

void DecodeHexWith(SimdLevel level, const unsigned char *in, int32_t k, unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return DecodeAvx2(in, k, out);
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return DecodeSse2(in, k, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return DecodeNeon(in, k, out);
#endif
    default: return DecodePlain(in, k, out);
  }
}

void EncodeHex(const unsigned char *in, int32_t n, unsigned char *out) {
  EncodeHexWith(BestSimdLevel(), in, n, out);
}

void DecodeHex(const unsigned char *in, int32_t k, unsigned char *out) {
  DecodeHexWith(BestSimdLevel(), in, k, out);
}

}  // namespace qxj
