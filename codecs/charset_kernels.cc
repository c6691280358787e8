// The plain loop copies one table entry per byte. The SSE2 and NEON loops test sixteen
// bytes for a set top bit; an all-ASCII block is stored as it is, and any other block
// is stored as well, for its ASCII prefix, before the table takes over from the first
// byte that is not ASCII to the end of the block. The SSSE3 loop (AVX2 too) also encodes
// blocks of two-byte characters in lanes.
#include "codecs/charset_kernels.h"

#include <array>
#include <bit>
#include <cstring>

#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// Bytes in[i..end) through the table, written from out; returns the new end of output.
inline unsigned char *Through(const CharsetUtf8Table &table, const unsigned char *in,
                              int64_t i, int64_t end, unsigned char *out) {
  for (; i < end; ++i) {
    const Utf8Sequence &s = table.sequences[in[i]];
    std::memcpy(out, &s, 4);
    out += s.length;
  }
  return out;
}

int64_t Plain(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
              unsigned char *out) {
  return Through(table, in, 0, n, out) - out;
}

#if defined(QXJ_SIMD_X86)
// For each 8-bit mask of bytes above 0x7F, the 16-bit mask of the lead and trail
// lanes to keep of their pairs: every lead, and the trail of each such byte.
constexpr std::array<uint16_t, 256> MakePairKeep() {
  std::array<uint16_t, 256> keep{};
  for (int m = 0; m < 256; ++m) {
    unsigned k = 0;
    for (int lane = 0; lane < 8; ++lane) k |= (1u | (((m >> lane) & 1u) << 1)) << (2 * lane);
    keep[m] = static_cast<uint16_t>(k);
  }
  return keep;
}
inline constexpr std::array<uint16_t, 256> kPairKeep = MakePairKeep();

// Blocks whose bytes all take at most two bytes of UTF-8 (every block of Latin-1; in
// Windows-1252 those without 0x80..0x9F) are encoded in lanes: each byte becomes a lead
// and a trail byte, the lead the byte itself below 0x80 and C2 or C3 above, the trail
// 80 | low six bits, and the trails of ASCII bytes are packed away.
QXJ_TARGET_SSSE3 int64_t Ssse3(const CharsetUtf8Table &table, bool c1_is_identity,
                               const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(in + i);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0) {
      Store16(o, v);
      o += 16;
      continue;
    }
    // 0x80..0x9F are the signed bytes below -96.
    if (!c1_is_identity &&
        _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0)))) != 0) {
      o = Through(table, in, i, i + 16, o);
      continue;
    }
    const __m128i above = _mm_cmplt_epi8(v, _mm_setzero_si128());
    const __m128i lead_high =
        _mm_or_si128(_mm_set1_epi8(static_cast<char>(0xC0)),
                     _mm_and_si128(_mm_srli_epi16(v, 6), _mm_set1_epi8(0x03)));
    const __m128i lead = _mm_or_si128(_mm_and_si128(above, lead_high), _mm_andnot_si128(above, v));
    const __m128i trail = _mm_or_si128(top, _mm_and_si128(v, _mm_set1_epi8(0x3F)));
    o = StorePacked16(_mm_unpacklo_epi8(lead, trail), kPairKeep[high & 0xFF], o);
    o = StorePacked16(_mm_unpackhi_epi8(lead, trail), kPairKeep[high >> 8], o);
  }
  return Through(table, in, i, n, o) - out;
}

int64_t Sse2(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
             unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  // Sixteen bytes of output space are always there: each input byte has at least one
  // in the bound, and the bound keeps three more.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(in + i);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    Store16(o, v);
    if (mask == 0) {
      o += 16;
      continue;
    }
    const int ascii = std::countr_zero(mask);
    o = Through(table, in, i + ascii, i + 16, o + ascii);
  }
  return Through(table, in, i, n, o) - out;
}
#endif

#if defined(QXJ_SIMD_NEON)
int64_t Neon(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
             unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t v = vld1q_u8(in + i);
    vst1q_u8(o, v);
    if (vmaxvq_u8(v) < 0x80) {
      o += 16;
      continue;
    }
    // The ASCII prefix: the first lane with its top bit set.
    int ascii = 0;
    while (in[i + ascii] < 0x80) ++ascii;
    o = Through(table, in, i + ascii, i + 16, o + ascii);
  }
  return Through(table, in, i, n, o) - out;
}
#endif

}  // namespace

int64_t CharsetToUtf8With(SimdLevel level, const CharsetUtf8Table &table,
                          const unsigned char *in, int32_t n, unsigned char *out) {
#if defined(QXJ_SIMD_X86)
  if (level == SimdLevel::kSsse3 || level == SimdLevel::kAvx2)
    return Ssse3(table, table.sequences[0x80].length == 2, in, n, out);
  if (level != SimdLevel::kPlain) return Sse2(table, in, n, out);
#elif defined(QXJ_SIMD_NEON)
  if (level != SimdLevel::kPlain) return Neon(table, in, n, out);
#endif
  (void)level;
  return Plain(table, in, n, out);
}

int64_t CharsetToUtf8(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
                      unsigned char *out) {
  return CharsetToUtf8With(BestSimdLevel(), table, in, n, out);
}

}  // namespace qxj
