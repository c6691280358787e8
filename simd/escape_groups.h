// Escape-group stores, shared by the URL and quoted-printable encoders: sixteen input
// bytes written four at a time, each byte either as itself or as an escape character
// ("%" or "=") and its two upper-case hexadecimal digits, with one byte shuffle per
// group of four chosen by which of the four are escaped.
#ifndef QXJ_SIMD_ESCAPE_GROUPS_H_
#define QXJ_SIMD_ESCAPE_GROUPS_H_

#include <array>

#include "simd/hex_digits.h"
#include "simd/simd.h"

namespace qxj {

// For each 4-bit mask of escaped bytes in a group of four, the shuffle that writes the
// group from a vector holding its four bytes (lanes 0-3), their high digits (4-7),
// their low digits (8-11) and the escape character (lane 12), and the length of what
// it writes.
struct EscapeGroupControls {
  std::array<std::array<unsigned char, 16>, 16> shuffle;
  std::array<unsigned char, 16> length;
};

constexpr EscapeGroupControls MakeEscapeGroupControls() {
  EscapeGroupControls t{};
  for (int m = 0; m < 16; ++m) {
    std::array<unsigned char, 16> c{};
    for (auto &lane : c) lane = 0x80;
    int k = 0;
    for (int j = 0; j < 4; ++j) {
      if ((m >> j) & 1) {
        c[k++] = 12;
        c[k++] = static_cast<unsigned char>(4 + j);
        c[k++] = static_cast<unsigned char>(8 + j);
      } else {
        c[k++] = static_cast<unsigned char>(j);
      }
    }
    t.shuffle[m] = c;
    t.length[m] = static_cast<unsigned char>(k);
  }
  return t;
}

alignas(16) inline constexpr EscapeGroupControls kEscapeGroupControls =
    MakeEscapeGroupControls();

#if defined(QXJ_SIMD_X86)
// Writes the first `groups` groups of four lanes of a block: lane j of `kept` as it is,
// or, where bit j of `escapes` is set, `escape` and the two digits of lane j of `v`.
// Returns the position after what it wrote; up to 12 bytes past that may be stored.
QXJ_TARGET_SSSE3 inline unsigned char *StoreEscapedGroups16(__m128i kept, __m128i v,
                                                            unsigned char escape,
                                                            unsigned escapes, int groups,
                                                            unsigned char *p) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = HexDigitShuffle16(_mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i low = HexDigitShuffle16(_mm_and_si128(v, nibble));
  const __m128i marks = _mm_set1_epi8(static_cast<char>(escape));
  const __m128i a = _mm_unpacklo_epi32(kept, high);
  const __m128i b = _mm_unpacklo_epi32(low, marks);
  const __m128i c = _mm_unpackhi_epi32(kept, high);
  const __m128i d = _mm_unpackhi_epi32(low, marks);
  const __m128i group[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                            _mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)};
  for (int g = 0; g < groups; ++g) {
    const unsigned m = (escapes >> (4 * g)) & 15;
    const __m128i control =
        _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeGroupControls.shuffle[m].data()));
    Store16(p, _mm_shuffle_epi8(group[g], control));
    p += kEscapeGroupControls.length[m];
  }
  return p;
}
#elif defined(QXJ_SIMD_NEON)
// The same with table lookups: a control lane of 0x80 is out of the table's range and
// gives zero, as the x86 shuffle does.
inline unsigned char *StoreEscapedGroups16(uint8x16_t kept, uint8x16_t v, unsigned char escape,
                                           unsigned escapes, int groups, unsigned char *p) {
  const uint32x4_t high = vreinterpretq_u32_u8(HexDigitShuffle16(vshrq_n_u8(v, 4)));
  const uint32x4_t low = vreinterpretq_u32_u8(HexDigitShuffle16(vandq_u8(v, vdupq_n_u8(0x0F))));
  const uint32x4_t marks = vreinterpretq_u32_u8(vdupq_n_u8(escape));
  const uint32x4_t k = vreinterpretq_u32_u8(kept);
  const uint64x2_t a = vreinterpretq_u64_u32(vzip1q_u32(k, high));
  const uint64x2_t b = vreinterpretq_u64_u32(vzip1q_u32(low, marks));
  const uint64x2_t c = vreinterpretq_u64_u32(vzip2q_u32(k, high));
  const uint64x2_t d = vreinterpretq_u64_u32(vzip2q_u32(low, marks));
  const uint8x16_t group[4] = {
      vreinterpretq_u8_u64(vzip1q_u64(a, b)), vreinterpretq_u8_u64(vzip2q_u64(a, b)),
      vreinterpretq_u8_u64(vzip1q_u64(c, d)), vreinterpretq_u8_u64(vzip2q_u64(c, d))};
  for (int g = 0; g < groups; ++g) {
    const unsigned m = (escapes >> (4 * g)) & 15;
    Store16(p, vqtbl1q_u8(group[g], vld1q_u8(kEscapeGroupControls.shuffle[m].data())));
    p += kEscapeGroupControls.length[m];
  }
  return p;
}
#endif

}  // namespace qxj

#endif  // QXJ_SIMD_ESCAPE_GROUPS_H_
