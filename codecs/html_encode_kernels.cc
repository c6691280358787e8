// HTML encoder loops over UTF-8. The plain loop takes one character at a time and
// writes its units' pieces. The vector loops look at a block at a time: a block with
// no byte above 0x7F and no markup character is stored as it is; in any other, the
// bytes where a character that needs a piece starts (markup characters and lead bytes,
// never continuation bytes) are taken in order, each run of plain bytes before one
// copied by a single 16-byte load and store from the input. A block is taken only
// while enough input follows it that a character starting in it, and those loads, end
// inside the input.
#include "codecs/html_encode_kernels.h"

#include <bit>
#include <cstring>

#include "codecs/html_entity_table.h"
#include "simd/simd.h"

namespace qxj {

char *WriteHtmlPiece(uint16_t unit, char *p) {
  const uint16_t piece = unit <= kHighestEscapeCode ? encoderpieceofunit[unit] : kDecimalPiece;
  if (piece != kDecimalPiece) {
    const EscapeReference &ref = encoderpieces[piece];
    std::memcpy(p, ref.bytes, 16);
    return p + ref.length();
  }
  return p + DecimalReference(unit, p);
}

namespace {

// The same piece for the byte loops, which the compiler inlines here.
[[gnu::always_inline]] inline unsigned char *WriteUnit(uint32_t unit, unsigned char *p) {
  return reinterpret_cast<unsigned char *>(
      WriteHtmlPiece(static_cast<uint16_t>(unit), reinterpret_cast<char *>(p)));
}

// The pieces of the character at c; *length is set to its bytes.
[[gnu::always_inline]] inline unsigned char *WriteCharacter(const unsigned char *c, int32_t *length,
                                                          unsigned char *p) {
  const Utf8Character ch = ReadUtf8Character(c);
  p = WriteUnit(ch.units[0], p);
  if (ch.count == 2) p = WriteUnit(ch.units[1], p);
  *length = ch.length;
  return p;
}

// From in[i] to the end, a character at a time. A lead byte whose sequence would run
// past the end (only in text that is not UTF-8) ends the loop.
int64_t HtmlTail(const unsigned char *in, int32_t i, int32_t n, unsigned char *p,
                 unsigned char *out) {
  while (i < n) {
    const unsigned char b = in[i];
    if (b < 0x80 && b != '"' && b != '&' && b != '\'' && b != '<' && b != '>') {
      *p++ = b;
      ++i;
      continue;
    }
    const int32_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (length > n - i) break;
    int32_t taken = 0;
    p = WriteCharacter(in + i, &taken, p);
    i += taken;
  }
  return p - out;
}

int64_t HtmlPlain(const unsigned char *in, int32_t n, unsigned char *out) {
  return HtmlTail(in, 0, n, out, out);
}

#if defined(QXJ_SIMD_X86) || defined(QXJ_SIMD_NEON)
// The block at `at` (in + at is its first byte) of `width` bytes, whose character
// starts are the set bits of `starts`; `pos` is where the text not yet written
// begins, at or after the block's start. Writes it and returns where the text not yet
// written begins after it, which a character crossing the block's end puts past it.
// Runs are at most `width` bytes and are copied 16 bytes at a time.
template <int32_t width>
inline int32_t WriteBlock(const unsigned char *in, int32_t at, uint32_t starts, int32_t pos,
                          unsigned char **out) {
  unsigned char *p = *out;
  auto run = [&](int32_t to) {
    std::memcpy(p, in + pos, 16);
    if (width > 16 && to - pos > 16) std::memcpy(p + 16, in + pos + 16, 16);
    p += to - pos;
  };
  while (starts != 0) {
    const int32_t start = at + std::countr_zero(starts);
    starts &= starts - 1;
    if (start < pos) continue;  // inside the character before: only in text that is not UTF-8
    run(start);
    int32_t length = 0;
    p = WriteCharacter(in + start, &length, p);
    pos = start + length;
  }
  if (pos < at + width) {
    run(at + width);
    pos = at + width;
  }
  *out = p;
  return pos;
}

// The last bytes (fewer than 32 after the blocks that read the input itself) as
// `blocks` takes them, from a copy followed by 16 zero bytes, so that whole blocks
// stop only 16 bytes before the end; what remains goes a character at a time.
template <class Blocks>
int64_t PaddedTail(const unsigned char *in, int32_t i, int32_t n, unsigned char *p,
                   unsigned char *out, Blocks blocks) {
  const int32_t m = n - i;
  if (m < 16) return HtmlTail(in, i, n, p, out);
  unsigned char copy[48] = {};
  std::memcpy(copy, in + i, static_cast<size_t>(m));
  const int32_t j = blocks(copy, 0, m + 16, &p);
  return HtmlTail(copy, j, m, p, out);
}
#endif

#if defined(QXJ_SIMD_X86)
// Lanes holding '"', '&', '\'', '<' or '>': "&'" and "<>" each match one comparison
// after a bit is set.
inline __m128i Markup16(__m128i v) {
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i amp = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8('\''));
  const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
  return _mm_or_si128(quote, _mm_or_si128(amp, angle));
}

// Blocks of 16 while 32 bytes remain.
inline int32_t HtmlSse2Blocks(const unsigned char *in, int32_t i, int32_t n, unsigned char **out) {
  unsigned char *p = *out;
  while (n - i >= 32) {
    const __m128i v = Load16(in + i);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(Markup16(v)));
    if ((high | marks) == 0) {
      Store16(p, v);
      p += 16;
      i += 16;
      continue;
    }
    // Lead bytes are the bytes from 0xC0 on: above -65 as signed bytes, and negative.
    const unsigned leads =
        high & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65))));
    i = WriteBlock<16>(in, i, marks | leads, i, &p);
  }
  *out = p;
  return i;
}

int64_t HtmlSse2(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  const int32_t i = HtmlSse2Blocks(in, 0, n, &p);
  return PaddedTail(in, i, n, p, out, HtmlSse2Blocks);
}

QXJ_TARGET_AVX2 inline __m256i Markup32(__m256i v) {
  const __m256i quote = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('"'));
  const __m256i amp =
      _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(1)), _mm256_set1_epi8('\''));
  const __m256i angle =
      _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(2)), _mm256_set1_epi8('>'));
  return _mm256_or_si256(quote, _mm256_or_si256(amp, angle));
}

// Blocks of 32 while 48 bytes remain, then the SSE2 blocks.
QXJ_TARGET_AVX2 int64_t HtmlAvx2(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
  while (n - i >= 48) {
    const __m256i v = Load32(in + i);
    const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
    const uint32_t marks = static_cast<uint32_t>(_mm256_movemask_epi8(Markup32(v)));
    if ((high | marks) == 0) {
      Store32(p, v);
      p += 32;
      i += 32;
      continue;
    }
    const uint32_t leads = high & static_cast<uint32_t>(_mm256_movemask_epi8(
                                      _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-65))));
    i = WriteBlock<32>(in, i, marks | leads, i, &p);
  }
  i = HtmlSse2Blocks(in, i, n, &p);
  return PaddedTail(in, i, n, p, out, HtmlSse2Blocks);
}
#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)
// Blocks of 16 while 32 bytes remain.
int32_t HtmlNeonBlocks(const unsigned char *in, int32_t i, int32_t n, unsigned char **out) {
  unsigned char *p = *out;
  while (n - i >= 32) {
    const uint8x16_t v = Load16(in + i);
    const uint8x16_t markup =
        vorrq_u8(vceqq_u8(v, vdupq_n_u8('"')),
                 vorrq_u8(vceqq_u8(vorrq_u8(v, vdupq_n_u8(1)), vdupq_n_u8('\'')),
                          vceqq_u8(vorrq_u8(v, vdupq_n_u8(2)), vdupq_n_u8('>'))));
    const uint8x16_t high = vcgeq_u8(v, vdupq_n_u8(0x80));
    if (!AnyLane(vorrq_u8(high, markup))) {
      Store16(p, v);
      p += 16;
      i += 16;
      continue;
    }
    const uint8x16_t starts = vorrq_u8(markup, vcgeq_u8(v, vdupq_n_u8(0xC0)));
    i = WriteBlock<16>(in, i, MoveMask16(starts), i, &p);
  }
  *out = p;
  return i;
}

int64_t HtmlNeon(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  const int32_t i = HtmlNeonBlocks(in, 0, n, &p);
  return PaddedTail(in, i, n, p, out, HtmlNeonBlocks);
}
#endif  // QXJ_SIMD_NEON

}  // namespace

int64_t EncodeHtmlUtf8With(SimdLevel level, const unsigned char *in, int32_t n,
                           unsigned char *out) {
#if defined(QXJ_SIMD_X86)
  if (level == SimdLevel::kAvx2) return HtmlAvx2(in, n, out);
  if (level != SimdLevel::kPlain) return HtmlSse2(in, n, out);
#elif defined(QXJ_SIMD_NEON)
  if (level != SimdLevel::kPlain) return HtmlNeon(in, n, out);
#endif
  (void)level;
  return HtmlPlain(in, n, out);
}

int64_t EncodeHtmlUtf8(const unsigned char *in, int32_t n, unsigned char *out) {
  return EncodeHtmlUtf8With(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
