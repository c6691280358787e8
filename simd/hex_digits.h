// Hexadecimal digits for every codec that writes or reads them: the upper-case digit
// characters, the two digits of each byte, the value of each character, and the same
// computations sixteen or thirty-two lanes at a time.
#ifndef QXJ_SIMD_HEX_DIGITS_H_
#define QXJ_SIMD_HEX_DIGITS_H_

#include <array>

#include "simd/simd.h"

namespace qxj {

// Sixteen digits; the terminating zero makes it loadable as one 16-byte vector too.
alignas(16) inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two digits of a byte value, high digit first.
struct HexDigitPair {
  char c[2];
};

constexpr std::array<HexDigitPair, 256> MakeHexDigitPairs() {
  std::array<HexDigitPair, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = {{kHexDigits[b >> 4], kHexDigits[b & 15]}};
  return t;
}

// The value of each character as a digit: 0-9, A-F and a-f, and 0 for any other.
constexpr std::array<unsigned char, 256> MakeHexDigitValues() {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 10);
  return t;
}

inline constexpr std::array<HexDigitPair, 256> kHexDigitPairs = MakeHexDigitPairs();
inline constexpr std::array<unsigned char, 256> kHexDigitValues = MakeHexDigitValues();

#if defined(QXJ_SIMD_X86)
// The value of each lane as a digit, as kHexDigitValues: c - '0' when that is at most
// 9, (c | 0x20) - 'a' + 10 when that lies in 10..15, and 0 otherwise. Unsigned x <
// limit is tested as min(x, limit - 1) == x.
inline __m128i HexDigitValues16(__m128i c) {
  const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  return _mm_or_si128(_mm_and_si128(is_digit, digit),
                      _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

QXJ_TARGET_AVX2 inline __m256i HexDigitValues32(__m256i c) {
  const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i letter =
      _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  const __m256i is_letter =
      _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  return _mm256_or_si256(
      _mm256_and_si256(is_digit, digit),
      _mm256_and_si256(is_letter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

// The digit characters of lanes that hold values below 16, by a byte shuffle of the
// digit table.
QXJ_TARGET_SSSE3 inline __m128i HexDigitShuffle16(__m128i h) {
  return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(kHexDigits)), h);
}
#elif defined(QXJ_SIMD_NEON)
// The value of each lane as a digit, as kHexDigitValues (see the x86 form above; the
// unsigned comparisons are native here).
inline uint8x16_t HexDigitValues16(uint8x16_t c) {
  const uint8x16_t digit = vsubq_u8(c, vdupq_n_u8('0'));
  const uint8x16_t letter = vsubq_u8(vorrq_u8(c, vdupq_n_u8(0x20)), vdupq_n_u8('a'));
  const uint8x16_t is_digit = vcleq_u8(digit, vdupq_n_u8(9));
  const uint8x16_t is_letter = vcleq_u8(letter, vdupq_n_u8(5));
  return vorrq_u8(vandq_u8(is_digit, digit),
                  vandq_u8(is_letter, vaddq_u8(letter, vdupq_n_u8(10))));
}

// The digit characters of lanes that hold values below 16, by a lookup in the table.
inline uint8x16_t HexDigitShuffle16(uint8x16_t h) {
  return vqtbl1q_u8(vld1q_u8(reinterpret_cast<const unsigned char *>(kHexDigits)), h);
}
#endif

}  // namespace qxj

#endif  // QXJ_SIMD_HEX_DIGITS_H_
