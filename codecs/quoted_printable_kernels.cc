// Quoted-printable codec pieces. Literal and copied runs: the plain loops test byte by
// byte; the vector blocks (quoted_printable_kernels_vec.cc, one algorithm for every
// level) test a block at a time and stop at the first that holds another byte. Blocks: the plain loop writes byte by byte while the
// text fits; the SSSE3 and NEON loops find the widths (1 or 3) of sixteen bytes, their
// running sums by shifted adds, and so how many fit, and write each group of four
// bytes with one byte shuffle from their own bytes, their digits and "=".
#include "codecs/quoted_printable_kernels.h"

#include <bit>

#include "simd/escape_groups.h"
#include "simd/hex_digits.h"
#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {
namespace {

inline bool IsLiteral(unsigned char c) { return c >= 33 && c <= 126 && c != '='; }
inline bool IsWhiteSpace(unsigned char c) { return c == '\t' || c == ' '; }
inline bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

inline bool IsCopied(unsigned char c) { return c != '=' && !IsLineBreak(c); }

int32_t CopiedFrom(const unsigned char *in, int32_t n, int32_t i) {
  while (i < n && IsCopied(in[i])) ++i;
  return i;
}

// Whether white space that ends a run must be left to the encoder: when a line break
// follows it, it is escaped rather than written as itself.
inline bool LineBreakAfter(const unsigned char *in, int32_t taken, int next) {
  const int after = taken < 16 ? in[taken] : next;
  return after == '\r' || after == '\n';
}

int32_t EncodeBlockPlain(const unsigned char *in, int next, int32_t budget, unsigned char *out,
                         int32_t *written) {
  int32_t taken = 0;
  int32_t length = 0;
  for (; taken < 16; ++taken) {
    const unsigned char c = in[taken];
    if (IsLineBreak(c)) break;
    const bool as_itself = IsLiteral(c) || IsWhiteSpace(c);
    const int32_t width = as_itself ? 1 : 3;
    if (length + width > budget) break;
    if (as_itself) {
      out[length] = c;
    } else {
      out[length] = '=';
      out[length + 1] = static_cast<unsigned char>(kHexDigits[c >> 4]);
      out[length + 2] = static_cast<unsigned char>(kHexDigits[c & 15]);
    }
    length += width;
  }
  if (taken > 0 && IsWhiteSpace(in[taken - 1]) && LineBreakAfter(in, taken, next)) {
    --taken;
    --length;
  }
  *written = length;
  return taken;
}

int32_t RunFrom(const unsigned char *in, int32_t n, int32_t i) {
  while (i < n && IsLiteral(in[i])) ++i;
  return i;
}

#if defined(QXJ_SIMD_X86)
QXJ_TARGET_SSSE3 int32_t EncodeBlockSsse3(const unsigned char *in, int next,
                                                          int32_t budget, unsigned char *out,
                                                          int32_t *written) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
  const __m128i line_break = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  const __m128i white = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
  // Signed, bytes from 0x80 up are below 33.
  const __m128i literal =
      _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')),
                       _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(32)),
                                     _mm_cmplt_epi8(v, _mm_set1_epi8(127))));
  const __m128i as_itself = _mm_or_si128(literal, white);
  // Widths 1 and 3, and their running sums (at most 48).
  __m128i sums = _mm_sub_epi8(_mm_set1_epi8(3), _mm_and_si128(as_itself, _mm_set1_epi8(2)));
  sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 1));
  sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 2));
  sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 4));
  sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 8));
  const int32_t limit = budget < 0 ? 0 : budget < 64 ? budget : 64;
  const unsigned fits = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(limit + 1)), sums)));
  const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(line_break)) | 0x10000;
  const unsigned before_break = (1u << std::countr_zero(breaks)) - 1;
  // Both masks are prefixes (the sums grow), so their common bits count what fits.
  // (Bit counts by table: processors with SSSE3 need not have POPCNT.)
  const unsigned both = fits & before_break;
  int32_t taken = BitCount16(both);
  if (taken > 0 && ((static_cast<unsigned>(_mm_movemask_epi8(white)) >> (taken - 1)) & 1) &&
      LineBreakAfter(in, taken, next)) {
    --taken;
  }
  if (taken == 0) {
    *written = 0;
    return 0;
  }
  const unsigned escapes =
      ~static_cast<unsigned>(_mm_movemask_epi8(as_itself)) & ((1u << taken) - 1);
  *written = taken + 2 * BitCount16(escapes);

  StoreEscapedGroups16(v, v, '=', escapes, (taken + 3) / 4, out);
  return taken;
}
#endif

#if defined(QXJ_SIMD_NEON)
// Unsigned, bytes from 0x80 up are above 126.
inline uint8x16_t LiteralNeon(uint8x16_t v) {
  return vbicq_u8(vandq_u8(vcgtq_u8(v, vdupq_n_u8(32)), vcltq_u8(v, vdupq_n_u8(127))),
                  vceqq_u8(v, vdupq_n_u8('=')));
}

// As EncodeBlockSsse3; a lane shift is an extraction from a zero vector and the block.
int32_t EncodeBlockNeon(const unsigned char *in, int next, int32_t budget, unsigned char *out,
                        int32_t *written) {
  const uint8x16_t v = Load16(in);
  const uint8x16_t line_break =
      vorrq_u8(vceqq_u8(v, vdupq_n_u8('\r')), vceqq_u8(v, vdupq_n_u8('\n')));
  const uint8x16_t white =
      vorrq_u8(vceqq_u8(v, vdupq_n_u8('\t')), vceqq_u8(v, vdupq_n_u8(' ')));
  const uint8x16_t as_itself = vorrq_u8(LiteralNeon(v), white);
  // Widths 1 and 3, and their running sums (at most 48).
  const uint8x16_t zero = vdupq_n_u8(0);
  uint8x16_t sums = vsubq_u8(vdupq_n_u8(3), vandq_u8(as_itself, vdupq_n_u8(2)));
  sums = vaddq_u8(sums, vextq_u8(zero, sums, 15));
  sums = vaddq_u8(sums, vextq_u8(zero, sums, 14));
  sums = vaddq_u8(sums, vextq_u8(zero, sums, 12));
  sums = vaddq_u8(sums, vextq_u8(zero, sums, 8));
  const int32_t limit = budget < 0 ? 0 : budget < 64 ? budget : 64;
  const unsigned fits = MoveMask16(vcleq_u8(sums, vdupq_n_u8(static_cast<uint8_t>(limit))));
  const unsigned breaks = MoveMask16(line_break) | 0x10000;
  const unsigned before_break = (1u << std::countr_zero(breaks)) - 1;
  // Both masks are prefixes (the sums grow), so their common bits count what fits.
  int32_t taken = std::popcount(fits & before_break);
  if (taken > 0 && ((MoveMask16(white) >> (taken - 1)) & 1) && LineBreakAfter(in, taken, next)) {
    --taken;
  }
  if (taken == 0) {
    *written = 0;
    return 0;
  }
  const unsigned escapes = ~MoveMask16(as_itself) & ((1u << taken) - 1);
  *written = taken + 2 * std::popcount(escapes);

  StoreEscapedGroups16(v, v, '=', escapes, (taken + 3) / 4, out);
  return taken;
}
#endif

int32_t LiteralBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(LiteralRunBlocks(in, n))
    default: return 0;
  }
}

int32_t CopiedBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(CopiedRunBlocks(in, n))
    default: return 0;
  }
}

}  // namespace

int32_t LiteralRunWith(SimdLevel level, const unsigned char *in, int32_t n) {
  return RunFrom(in, n, LiteralBlocksWith(level, in, n));
}

bool EncodeBlockIsFast(SimdLevel level) {
#if defined(QXJ_SIMD_X86)
  return level == SimdLevel::kSsse3 || level == SimdLevel::kAvx2;
#elif defined(QXJ_SIMD_NEON)
  return level == SimdLevel::kNeon;
#else
  (void)level;
  return false;
#endif
}

int32_t EncodeBlockWith(SimdLevel level, const unsigned char *in, int next, int32_t budget,
                        unsigned char *out, int32_t *written) {
#if defined(QXJ_SIMD_X86)
  if (EncodeBlockIsFast(level)) return EncodeBlockSsse3(in, next, budget, out, written);
#elif defined(QXJ_SIMD_NEON)
  if (EncodeBlockIsFast(level)) return EncodeBlockNeon(in, next, budget, out, written);
#endif
  (void)level;
  return EncodeBlockPlain(in, next, budget, out, written);
}

int32_t CopiedRunWith(SimdLevel level, const unsigned char *in, int32_t n) {
  return CopiedFrom(in, n, CopiedBlocksWith(level, in, n));
}

int32_t CopiedRun(const unsigned char *in, int32_t n) {
  return CopiedRunWith(BestSimdLevel(), in, n);
}

int32_t LiteralRun(const unsigned char *in, int32_t n) {
  return LiteralRunWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
