// Hex loops. The plain loops are the rule through 256-entry tables. The SSE2 loops
// compute digits and values by comparisons, sixteen bytes at a time; the AVX2 loops do
// the same thirty-two at a time, the encoder looking its digits up with a byte shuffle.
// The NEON loops look the digits up in a table and read values by comparisons, with
// the interleaving loads and stores doing the pairing. Every loop leaves its last
// bytes to the plain loop.
#include "codecs/hex_kernels.h"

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
void EncodeSse2(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned char *const start = out;
  // Sixteen bytes at a time: each half-byte becomes its digit, and the high and low
  // digits are interleaved into 32 output bytes.
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  for (; n - i >= 16; i += 16, out += 32) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    const __m128i high = HexDigitChars16(_mm_and_si128(_mm_srli_epi16(v, 4), low_nibble));
    const __m128i low = HexDigitChars16(_mm_and_si128(v, low_nibble));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(high, low));
  }
  EncodeTail(in, n, i, start);
}

void DecodeSse2(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  // Sixteen pairs at a time; each pair, a little-endian 16-bit lane, becomes
  // (first << 4) | second in its low byte.
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  auto pairs = [&](__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low_byte), 4),
                        _mm_srli_epi16(v, 8));
  };
  for (; k - i >= 16; i += 16) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    const __m128i a = HexDigitValues16(Load16(p));
    const __m128i b = HexDigitValues16(Load16(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_packus_epi16(pairs(a), pairs(b)));
  }
  DecodeTail(in, k, i, out);
}

// Sixteen bytes widened to 16-bit lanes hold each byte's high digit index in their low
// byte and its low one in their high byte, in output order; one shuffle makes digits.
QXJ_TARGET_AVX2 inline __m256i ExpandDigits(const unsigned char *at) {
  const __m256i digits =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(kHexDigits)));
  const __m256i x = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
  const __m256i indexes = _mm256_or_si256(
      _mm256_srli_epi16(x, 4), _mm256_slli_epi16(_mm256_and_si256(x, _mm256_set1_epi16(0x0F)), 8));
  return _mm256_shuffle_epi8(digits, indexes);
}

QXJ_TARGET_AVX2 void EncodeAvx2(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  for (; n - i >= 32; i += 32) {
    unsigned char *to = out + 2 * static_cast<int64_t>(i);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), ExpandDigits(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 32), ExpandDigits(in + i + 16));
  }
  for (; n - i >= 16; i += 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * static_cast<int64_t>(i)),
                        ExpandDigits(in + i));
  }
  EncodeTail(in, n, i, out);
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
  for (; k - i >= 32; i += 32) {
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
// Sixteen bytes at a time: the digits come from a table lookup, and the interleaving
// store writes high and low digits alternately.
void EncodeNeon(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  for (; n - i >= 16; i += 16) {
    const uint8x16_t v = Load16(in + i);
    const uint8x16x2_t digits = {
        {HexDigitShuffle16(vshrq_n_u8(v, 4)), HexDigitShuffle16(vandq_u8(v, vdupq_n_u8(0x0F)))}};
    vst2q_u8(out + 2 * static_cast<int64_t>(i), digits);
  }
  EncodeTail(in, n, i, out);
}

// Sixteen pairs at a time: the de-interleaving load parts first and second characters.
void DecodeNeon(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  for (; k - i >= 16; i += 16) {
    const uint8x16x2_t c = vld2q_u8(in + 2 * static_cast<int64_t>(i));
    Store16(out + i, vorrq_u8(vshlq_n_u8(HexDigitValues16(c.val[0]), 4),
                              HexDigitValues16(c.val[1])));
  }
  DecodeTail(in, k, i, out);
}
#endif

void EncodePlain(const unsigned char *in, int32_t n, unsigned char *out) {
  EncodeTail(in, n, 0, out);
}

void DecodePlain(const unsigned char *in, int32_t k, unsigned char *out) {
  DecodeTail(in, k, 0, out);
}

}  // namespace

void EncodeHexWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return EncodeAvx2(in, n, out);
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return EncodeSse2(in, n, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return EncodeNeon(in, n, out);
#endif
    default: return EncodePlain(in, n, out);
  }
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
