// UTF-8 and UTF-16 loops. The plain loops are the rule: one character at a time, every
// check written out. The vector loops move whole blocks while they hold only ASCII
// (sixteen bytes or units with SSE2, SSSE3 and NEON, thirty-two with AVX2), and blocks
// made only of two-byte characters, or with a byte shuffle (SSSE3, AVX2, NEON) only of
// three-byte ones, as such; UTF-16 blocks of ASCII and two-byte letters mixed are
// left-packed. A block of any other shape goes to the plain character step up to the
// next block edge, which is also where every error is found; the tail is the plain
// loop's.
#include "simd/utf_transcode.h"

#include <bit>
#include <cstring>

#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// The block and character steps are forced inline: called out of line from the AVX2
// loops, they would run in SSE encoding between AVX ones, and the plain step once per
// character would cost a call each.
#define QXJ_UTF_INLINE inline __attribute__((always_inline))

inline uint16_t LoadUnit(const uint16_t *p) {
  uint16_t u;
  std::memcpy(&u, p, 2);  // the caller's units may sit at an odd address
  return u;
}
inline void StoreUnit(uint16_t *p, uint32_t u) {
  const uint16_t v = static_cast<uint16_t>(u);
  std::memcpy(p, &v, 2);
}

// One character of UTF-8 at in[*i], n - *i > 0 bytes left, to UTF-16 at out[*o].
// False when the bytes there do not start a valid sequence.
QXJ_UTF_INLINE bool Utf8Step(const unsigned char *in, int32_t n, int32_t *i, uint16_t *out, int32_t *o) {
  const uint32_t b0 = in[*i];
  const int32_t left = n - *i;
  if (b0 < 0x80) {
    StoreUnit(out + (*o)++, b0);
    *i += 1;
    return true;
  }
  if (b0 < 0xC2) return false;  // a continuation byte, or an overlong form of ASCII
  if (b0 < 0xE0) {
    if (left < 2) return false;
    const uint32_t b1 = in[*i + 1];
    if ((b1 & 0xC0) != 0x80) return false;
    StoreUnit(out + (*o)++, ((b0 & 0x1F) << 6) | (b1 & 0x3F));
    *i += 2;
    return true;
  }
  if (b0 < 0xF0) {
    if (left < 3) return false;
    const uint32_t b1 = in[*i + 1], b2 = in[*i + 2];
    // E0 needs A0 and up (shorter forms are overlong); ED stops at 9F (above are the
    // encoded surrogates).
    const uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80) return false;
    StoreUnit(out + (*o)++, ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
    *i += 3;
    return true;
  }
  if (b0 < 0xF5) {
    if (left < 4) return false;
    const uint32_t b1 = in[*i + 1], b2 = in[*i + 2], b3 = in[*i + 3];
    // F0 needs 90 and up (overlong below); F4 stops at 8F (beyond U+10FFFF above).
    const uint32_t lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return false;
    const uint32_t cp = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) |
                        (b3 & 0x3F);
    StoreUnit(out + *o, 0xD800 + ((cp - 0x10000) >> 10));
    StoreUnit(out + *o + 1, 0xDC00 + (cp & 0x3FF));
    *o += 2;
    *i += 4;
    return true;
  }
  return false;  // F5..FF start nothing
}

// One character of UTF-16 at in[*i] to UTF-8 at out[*o]; false for an unpaired
// surrogate. The byte count is kept in 64 bits: 3n passes INT32_MAX for large n.
QXJ_UTF_INLINE bool Utf16Step(const uint16_t *in, int32_t n, int32_t *i, unsigned char *out, int64_t *o) {
  const uint32_t u = LoadUnit(in + *i);
  unsigned char *p = out + *o;
  if (u < 0x80) {
    p[0] = static_cast<unsigned char>(u);
    *o += 1;
  } else if (u < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    *o += 2;
  } else if (u < 0xD800 || u > 0xDFFF) {
    p[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    *o += 3;
  } else {
    if (u > 0xDBFF || n - *i < 2) return false;
    const uint32_t v = LoadUnit(in + *i + 1);
    if (v < 0xDC00 || v > 0xDFFF) return false;
    const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    p[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    p[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    p[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    *o += 4;
    *i += 1;
  }
  *i += 1;
  return true;
}

// The plain loops, also the vector loops' tails: from in[i] and out[o] to the end.
int32_t Utf8Tail(const unsigned char *in, int32_t n, int32_t i, uint16_t *out, int32_t o) {
  while (i < n) {
    if (!Utf8Step(in, n, &i, out, &o)) return -1;
  }
  return o;
}

int32_t Utf16Tail(const uint16_t *in, int32_t n, int32_t i, unsigned char *out, int64_t o) {
  while (i < n) {
    if (!Utf16Step(in, n, &i, out, &o)) return -1;
  }
  // Only a result the 32-bit lengths can carry is a result.
  return o > INT32_MAX ? -1 : static_cast<int32_t>(o);
}

bool AsciiTail(const unsigned char *in, int32_t n, int32_t i) {
  unsigned all = 0;
  for (; i < n; ++i) all |= in[i];
  return all < 0x80;
}

// The plain character steps from in[*i] until the block of `block` bytes (units) that
// starts there is passed, so that the vector loops resume at a character edge.
QXJ_UTF_INLINE bool Utf8Steps(const unsigned char *in, int32_t n, int32_t *i, uint16_t *out, int32_t *o,
                      int32_t block) {
  const int32_t stop = *i + block;
  while (*i < stop && *i < n) {
    if (!Utf8Step(in, n, i, out, o)) return false;
  }
  return true;
}

QXJ_UTF_INLINE bool Utf16Steps(const uint16_t *in, int32_t n, int32_t *i, unsigned char *out,
                       int64_t *o, int32_t block) {
  const int32_t stop = *i + block;
  while (*i < stop && *i < n) {
    if (!Utf16Step(in, n, i, out, o)) return false;
  }
  return true;
}

// Which of the sixteen bytes to decode and which of them start characters, for a
// block of ASCII and two-byte characters mixed: `take` is 16, or 15 when the last byte
// is a lead whose continuation lies beyond; false when the block holds anything else or
// does not pair every lead with one continuation (the plain step then decides).
QXJ_UTF_INLINE bool OneTwoByteShape(unsigned cont, unsigned lead, unsigned wide, int32_t *take,
                            unsigned *keep) {
  if (wide != 0 || (cont & 1) != 0) return false;
  *take = 16;
  if (lead & 0x8000) {
    *take = 15;
    lead &= 0x7FFF;
  }
  if (((lead << 1) & 0xFFFF) != cont) return false;
  *keep = ~cont & (*take == 16 ? 0xFFFFu : 0x7FFFu);
  return true;
}

#if defined(QXJ_SIMD_X86)
// Sixteen bytes that are eight two-byte characters (Greek, Cyrillic, Hebrew, Arabic
// runs) to eight units; false when they are anything else. Each 16-bit lane holds a
// lead (C2..DF) and its continuation, low byte first.
QXJ_UTF_INLINE bool TwoByteBlockSse2(__m128i v, uint16_t *out) {
  const __m128i shape = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xC0E0)));
  const __m128i shaped = _mm_cmpeq_epi16(shape, _mm_set1_epi16(static_cast<short>(0x80C0)));
  // C0 and C1 would be overlong: the lead's payload must have a bit above its lowest.
  const __m128i payload = _mm_and_si128(v, _mm_set1_epi16(0x001E));
  const __m128i overlong = _mm_cmpeq_epi16(payload, _mm_setzero_si128());
  if (_mm_movemask_epi8(_mm_andnot_si128(overlong, shaped)) != 0xFFFF) return false;
  const __m128i high = _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x001F)), 6);
  const __m128i low = _mm_and_si128(_mm_srli_epi16(v, 8), _mm_set1_epi16(0x003F));
  Store16(reinterpret_cast<unsigned char *>(out), _mm_or_si128(high, low));
  return true;
}

// The first twelve of sixteen bytes when they are four three-byte characters (CJK and
// the other scripts of U+0800..U+FFFF) to four units; false otherwise. Each character
// is gathered into a 32-bit lane, lead in bits 16..23.
QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool ThreeByteBlockSsse3(__m128i v, uint16_t *out) {
  const __m128i gather = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i lanes = _mm_shuffle_epi8(v, gather);
  const __m128i shape = _mm_and_si128(lanes, _mm_set1_epi32(0x00F0C0C0));
  const __m128i good = _mm_cmpeq_epi32(shape, _mm_set1_epi32(0x00E08080));
  const __m128i cp =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(lanes, 4), _mm_set1_epi32(0xF000)),
                                _mm_and_si128(_mm_srli_epi32(lanes, 2), _mm_set1_epi32(0x0FC0))),
                   _mm_and_si128(lanes, _mm_set1_epi32(0x003F)));
  // Below U+0800 is overlong; D800..DFFF are the encoded surrogates.
  const __m128i overlong = _mm_cmplt_epi32(cp, _mm_set1_epi32(0x800));
  const __m128i surrogate = _mm_cmpeq_epi32(_mm_and_si128(cp, _mm_set1_epi32(0xF800)),
                                            _mm_set1_epi32(0xD800));
  const __m128i bad = _mm_or_si128(overlong, surrogate);
  if (_mm_movemask_epi8(_mm_andnot_si128(bad, good)) != 0xFFFF) return false;
  const __m128i units = _mm_shuffle_epi8(cp, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1,
                                                           -1, -1, -1, -1, -1, -1));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), units);
  return true;
}

// One block that is not all ASCII, at in[*i] with sixteen bytes left: as whole two-
// (and with SSSE3 three-) byte characters when it is made of them, else by plain steps.
QXJ_UTF_INLINE bool MixedBlockSse2(__m128i v, const unsigned char *in, int32_t n, int32_t *i,
                           uint16_t *out, int32_t *o) {
  const unsigned lead = in[*i];
  if (lead >= 0xC2 && lead < 0xE0 && TwoByteBlockSse2(v, out + *o)) {
    *i += 16;
    *o += 8;
    return true;
  }
  return Utf8Steps(in, n, i, out, o, 16);
}

// Sixteen bytes of ASCII and two-byte characters mixed (accented Latin, Greek and
// Cyrillic among spaces) to their units, or false. Each byte and the next make a
// 16-bit lane, decoded as a whole character; the lanes of the continuation bytes are
// dropped by a left-pack of 16-bit lanes, whose controls are the byte ones doubled.
QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool OneTwoByteBlockSsse3(__m128i v, int32_t *i, uint16_t *out,
                                                  int32_t *o) {
  const __m128i top = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0)));
  const __m128i cont = _mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i lead = _mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0xC0)));
  // E0 and up start longer characters; C0 and C1 would be overlong.
  const __m128i wide = _mm_or_si128(
      _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xE0))), v),
      _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                     _mm_set1_epi8(static_cast<char>(0xC0))));
  int32_t take;
  unsigned keep;
  if (!OneTwoByteShape(static_cast<unsigned>(_mm_movemask_epi8(cont)),
                       static_cast<unsigned>(_mm_movemask_epi8(lead)),
                       static_cast<unsigned>(_mm_movemask_epi8(wide)), &take, &keep))
    return false;
  const __m128i next = _mm_srli_si128(v, 1);
  const __m128i one = _mm_set1_epi8(1);
  for (int half = 0; half < 2; ++half) {
    const __m128i w = half == 0 ? _mm_unpacklo_epi8(v, next) : _mm_unpackhi_epi8(v, next);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(w, _mm_set1_epi16(0x001F)), 6),
                                     _mm_and_si128(_mm_srli_epi16(w, 8), _mm_set1_epi16(0x003F)));
    const __m128i is_lead = _mm_cmpeq_epi16(_mm_and_si128(w, _mm_set1_epi16(0x00C0)),
                                            _mm_set1_epi16(0x00C0));
    const __m128i units = _mm_or_si128(_mm_and_si128(is_lead, two),
                                       _mm_andnot_si128(is_lead, _mm_and_si128(w, _mm_set1_epi16(0x00FF))));
    const unsigned k = (keep >> (8 * half)) & 0xFF;
    const __m128i c = _mm_set_epi64x(0, static_cast<long long>(kPackControls.shuffle[k]));
    const __m128i c2 = _mm_add_epi8(c, c);
    const __m128i control = _mm_unpacklo_epi8(c2, _mm_add_epi8(c2, one));
    Store16(reinterpret_cast<unsigned char *>(out + *o), _mm_shuffle_epi8(units, control));
    *o += kPackControls.count[k];
  }
  *i += take;
  return true;
}

QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool MixedBlockSsse3(__m128i v, const unsigned char *in, int32_t n,
                                             int32_t *i, uint16_t *out, int32_t *o) {
  const unsigned lead = in[*i];
  if (lead >= 0xE0 && lead < 0xF0 && ThreeByteBlockSsse3(v, out + *o)) {
    *i += 12;
    *o += 4;
    return true;
  }
  if (OneTwoByteBlockSsse3(v, i, out, o)) return true;
  return Utf8Steps(in, n, i, out, o, 16);
}

QXJ_UTF_INLINE void WidenAscii16(__m128i v, uint16_t *out) {
  unsigned char *p = reinterpret_cast<unsigned char *>(out);
  Store16(p, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  Store16(p + 16, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
}

int32_t Utf8Sse2(const unsigned char *in, int32_t n, uint16_t *out) {
  int32_t i = 0, o = 0;
  while (n - i >= 16) {
    const __m128i v = Load16(in + i);
    if (_mm_movemask_epi8(v) == 0) {
      WidenAscii16(v, out + o);
      i += 16;
      o += 16;
    } else if (!MixedBlockSse2(v, in, n, &i, out, &o)) {
      return -1;
    }
  }
  return Utf8Tail(in, n, i, out, o);
}

QXJ_TARGET_SSSE3 int32_t Utf8Ssse3(const unsigned char *in, int32_t n, uint16_t *out) {
  int32_t i = 0, o = 0;
  while (n - i >= 16) {
    const __m128i v = Load16(in + i);
    if (_mm_movemask_epi8(v) == 0) {
      WidenAscii16(v, out + o);
      i += 16;
      o += 16;
    } else if (!MixedBlockSsse3(v, in, n, &i, out, &o)) {
      return -1;
    }
  }
  return Utf8Tail(in, n, i, out, o);
}

// Text that is not ASCII seldom turns back to it for 32 bytes, so the AVX2 loop hands
// it to SSSE3's sixteen-byte steps until a block of ASCII has passed (or fewer than
// sixteen bytes are left); false for invalid input. Kept out of line: inlined into the
// AVX2 loop, the compiler rebuilds every block constant on each pass.
QXJ_TARGET_SSSE3 __attribute__((noinline)) bool Utf8Ssse3Run(const unsigned char *in, int32_t n,
                                                             int32_t *at, uint16_t *out,
                                                             int32_t *written) {
  int32_t i = *at, o = *written;
  bool ok = true;
  while (n - i >= 16) {
    const __m128i h = Load16(in + i);
    if (_mm_movemask_epi8(h) == 0) {
      WidenAscii16(h, out + o);
      i += 16;
      o += 16;
      break;
    }
    if (!MixedBlockSsse3(h, in, n, &i, out, &o)) {
      ok = false;
      break;
    }
  }
  *at = i;
  *written = o;
  return ok;
}

QXJ_TARGET_AVX2 int32_t Utf8Avx2(const unsigned char *in, int32_t n, uint16_t *out) {
  int32_t i = 0, o = 0;
  while (n - i >= 32) {
    const __m256i v = Load32(in + i);
    if (_mm256_movemask_epi8(v) == 0) {
      unsigned char *p = reinterpret_cast<unsigned char *>(out + o);
      Store32(p, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
      Store32(p + 32, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
      i += 32;
      o += 32;
      continue;
    }
    _mm256_zeroupper();  // as in Utf16Avx2
    if (!Utf8Ssse3Run(in, n, &i, out, &o)) return -1;
  }
  return Utf8Tail(in, n, i, out, o);
}

// Eight units of U+0080..U+07FF to sixteen bytes, or false: each 16-bit lane becomes
// its lead and continuation, lead first in memory.
QXJ_UTF_INLINE bool TwoByteUnitsSse2(__m128i u, unsigned char *out) {
  const __m128i above = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                                        _mm_setzero_si128());
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                        _mm_setzero_si128());
  if (_mm_movemask_epi8(_mm_andnot_si128(ascii, above)) != 0xFFFF) return false;
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0x00C0));
  const __m128i cont = _mm_slli_epi16(_mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x003F)),
                                                   _mm_set1_epi16(0x0080)), 8);
  Store16(out, _mm_or_si128(lead, cont));
  return true;
}

// Eight units of U+0800..U+FFFF, no surrogate among them, to 24 bytes, or false. Each
// unit's three bytes are built in a 32-bit lane and the lanes packed to twelve bytes;
// the stores run four bytes past the 24, which the caller's room covers.
QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool ThreeByteUnitsSsse3(__m128i u, unsigned char *out) {
  const __m128i top = _mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800)));
  const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()),
                                   _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
  if (_mm_movemask_epi8(bad) != 0) return false;
  const __m128i six = _mm_set1_epi16(0x003F), marker = _mm_set1_epi16(0x0080);
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 12), _mm_set1_epi16(0x00E0));
  const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), six), marker);
  const __m128i last = _mm_or_si128(_mm_and_si128(u, six), marker);
  const __m128i tail = _mm_or_si128(middle, _mm_slli_epi16(last, 8));
  const __m128i pack = _mm_setr_epi8(0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, -1, -1, -1, -1);
  Store16(out, _mm_shuffle_epi8(_mm_unpacklo_epi16(lead, tail), pack));
  Store16(out + 12, _mm_shuffle_epi8(_mm_unpackhi_epi16(lead, tail), pack));
  return true;
}

// One block of sixteen units that is not all ASCII: its first eight as two- (with
// SSSE3 also three-) byte characters when they are all of one kind, else plain steps.
QXJ_UTF_INLINE bool MixedUnitsSse2(__m128i u, const uint16_t *in, int32_t n, int32_t *i,
                           unsigned char *out, int64_t *o) {
  if (TwoByteUnitsSse2(u, out + *o)) {
    *i += 8;
    *o += 16;
    return true;
  }
  return Utf16Steps(in, n, i, out, o, 16);
}

// Eight units below U+0800, ASCII and two-byte letters mixed, to their 8..16 bytes, or
// false: each lane holds both bytes of a two-byte form, or the ASCII byte, and the
// left-pack drops the second byte of the ASCII lanes.
QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool OneTwoByteUnitsSsse3(__m128i u, unsigned char *out, int64_t *o) {
  const __m128i below = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                                        _mm_setzero_si128());
  if (_mm_movemask_epi8(below) != 0xFFFF) return false;
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                        _mm_setzero_si128());
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0x00C0));
  const __m128i cont = _mm_slli_epi16(_mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x003F)),
                                                   _mm_set1_epi16(0x0080)), 8);
  const __m128i two = _mm_or_si128(lead, cont);
  const __m128i lanes = _mm_or_si128(_mm_and_si128(ascii, u), _mm_andnot_si128(ascii, two));
  const unsigned keep = 0x5555u | (~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xAAAAu);
  unsigned char *const start = out + *o;
  *o += StorePacked16(lanes, keep, start) - start;
  return true;
}

QXJ_TARGET_SSSE3 QXJ_UTF_INLINE bool MixedUnitsSsse3(__m128i u, const uint16_t *in, int32_t n,
                                             int32_t *i, unsigned char *out, int64_t *o) {
  if (ThreeByteUnitsSsse3(u, out + *o)) {
    *i += 8;
    *o += 24;
    return true;
  }
  if (OneTwoByteUnitsSsse3(u, out, o)) {
    *i += 8;
    return true;
  }
  return Utf16Steps(in, n, i, out, o, 8);
}

// Sixteen units that are all ASCII to sixteen bytes, or false.
QXJ_UTF_INLINE bool AsciiUnitsSse2(__m128i a, __m128i b, unsigned char *out) {
  const __m128i top = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_setzero_si128())) != 0xFFFF) return false;
  Store16(out, _mm_packus_epi16(a, b));
  return true;
}

int32_t Utf16Sse2(const uint16_t *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  int64_t o = 0;
  while (n - i >= 16) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in + i);
    const __m128i a = Load16(p), b = Load16(p + 16);
    if (AsciiUnitsSse2(a, b, out + o)) {
      i += 16;
      o += 16;
    } else if (!MixedUnitsSse2(a, in, n, &i, out, &o)) {
      return -1;
    }
  }
  return Utf16Tail(in, n, i, out, o);
}

QXJ_TARGET_SSSE3 int32_t Utf16Ssse3(const uint16_t *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  int64_t o = 0;
  while (n - i >= 16) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in + i);
    const __m128i a = Load16(p), b = Load16(p + 16);
    if (AsciiUnitsSse2(a, b, out + o)) {
      i += 16;
      o += 16;
    } else if (!MixedUnitsSsse3(a, in, n, &i, out, &o)) {
      return -1;
    }
  }
  return Utf16Tail(in, n, i, out, o);
}

// As Utf8Ssse3Run, for the UTF-16 loop.
QXJ_TARGET_SSSE3 __attribute__((noinline)) bool Utf16Ssse3Run(const uint16_t *in, int32_t n,
                                                              int32_t *at, unsigned char *out,
                                                              int64_t *written) {
  int32_t i = *at;
  int64_t o = *written;
  bool ok = true;
  while (n - i >= 16) {
    const unsigned char *q = reinterpret_cast<const unsigned char *>(in + i);
    const __m128i c = Load16(q), d = Load16(q + 16);
    if (AsciiUnitsSse2(c, d, out + o)) {
      i += 16;
      o += 16;
      break;
    }
    if (!MixedUnitsSsse3(c, in, n, &i, out, &o)) {
      ok = false;
      break;
    }
  }
  *at = i;
  *written = o;
  return ok;
}

QXJ_TARGET_AVX2 int32_t Utf16Avx2(const uint16_t *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  int64_t o = 0;
  const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF80));
  while (n - i >= 32) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in + i);
    const __m256i a = Load32(p), b = Load32(p + 32);
    if (_mm256_testz_si256(_mm256_or_si256(a, b), high)) {
      // The pack works within 128-bit halves; the permute puts the quarters in order.
      const __m256i packed = _mm256_packus_epi16(a, b);
      Store32(out + o, _mm256_permute4x64_epi64(packed, 0xD8));
      i += 32;
      o += 32;
      continue;
    }
    // SSE code after 256-bit work runs slowly until the upper halves are cleared, and
    // the compiler does not always clear them before this call.
    _mm256_zeroupper();
    if (!Utf16Ssse3Run(in, n, &i, out, &o)) return -1;
  }
  return Utf16Tail(in, n, i, out, o);
}

bool AsciiSse2(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  __m128i all = _mm_setzero_si128();
  for (; n - i >= 64; i += 64) {
    all = _mm_or_si128(all, _mm_or_si128(_mm_or_si128(Load16(in + i), Load16(in + i + 16)),
                                         _mm_or_si128(Load16(in + i + 32), Load16(in + i + 48))));
    if (_mm_movemask_epi8(all) != 0) return false;
  }
  for (; n - i >= 16; i += 16) all = _mm_or_si128(all, Load16(in + i));
  return _mm_movemask_epi8(all) == 0 && AsciiTail(in, n, i);
}

QXJ_TARGET_AVX2 bool AsciiAvx2(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  __m256i all = _mm256_setzero_si256();
  for (; n - i >= 128; i += 128) {
    all = _mm256_or_si256(all, _mm256_or_si256(_mm256_or_si256(Load32(in + i), Load32(in + i + 32)),
                                               _mm256_or_si256(Load32(in + i + 64), Load32(in + i + 96))));
    if (_mm256_movemask_epi8(all) != 0) return false;
  }
  for (; n - i >= 32; i += 32) all = _mm256_or_si256(all, Load32(in + i));
  return _mm256_movemask_epi8(all) == 0 && AsciiTail(in, n, i);
}
#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)
// 32 bytes that are sixteen two-byte characters to sixteen units, or false. The
// de-interleaving load parts leads from continuations, the interleaving store puts
// each unit's low byte first.
QXJ_UTF_INLINE bool TwoByteBlockNeon(const unsigned char *p, uint16_t *out) {
  const uint8x16x2_t b = vld2q_u8(p);
  const uint8x16_t lead_ok = vandq_u8(vceqq_u8(vandq_u8(b.val[0], vdupq_n_u8(0xE0)), vdupq_n_u8(0xC0)),
                                      vcgeq_u8(b.val[0], vdupq_n_u8(0xC2)));
  const uint8x16_t cont_ok = vceqq_u8(vandq_u8(b.val[1], vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
  if (vminvq_u8(vandq_u8(lead_ok, cont_ok)) != 0xFF) return false;
  uint8x16x2_t units;
  units.val[0] = vorrq_u8(vshlq_n_u8(b.val[0], 6), vandq_u8(b.val[1], vdupq_n_u8(0x3F)));
  units.val[1] = vandq_u8(vshrq_n_u8(b.val[0], 2), vdupq_n_u8(0x07));
  vst2q_u8(reinterpret_cast<unsigned char *>(out), units);
  return true;
}

// 48 bytes that are sixteen three-byte characters to sixteen units, or false.
QXJ_UTF_INLINE bool ThreeByteBlockNeon(const unsigned char *p, uint16_t *out) {
  const uint8x16x3_t b = vld3q_u8(p);
  const uint8x16_t cont = vdupq_n_u8(0xC0), marker = vdupq_n_u8(0x80);
  const uint8x16_t shaped =
      vandq_u8(vceqq_u8(vandq_u8(b.val[0], vdupq_n_u8(0xF0)), vdupq_n_u8(0xE0)),
               vandq_u8(vceqq_u8(vandq_u8(b.val[1], cont), marker),
                        vceqq_u8(vandq_u8(b.val[2], cont), marker)));
  const uint8x16_t high = vorrq_u8(vshlq_n_u8(b.val[0], 4),
                                   vshrq_n_u8(vandq_u8(b.val[1], vdupq_n_u8(0x3F)), 2));
  // Below U+0800 is overlong; D800..DFFF are the encoded surrogates.
  const uint8x16_t bad = vorrq_u8(vcltq_u8(high, vdupq_n_u8(0x08)),
                                  vceqq_u8(vandq_u8(high, vdupq_n_u8(0xF8)), vdupq_n_u8(0xD8)));
  if (vminvq_u8(vbicq_u8(shaped, bad)) != 0xFF) return false;
  uint8x16x2_t units;
  units.val[0] = vorrq_u8(vshlq_n_u8(b.val[1], 6), vandq_u8(b.val[2], vdupq_n_u8(0x3F)));
  units.val[1] = high;
  vst2q_u8(reinterpret_cast<unsigned char *>(out), units);
  return true;
}

// Sixteen bytes of ASCII and two-byte characters mixed to their units, or false: as
// OneTwoByteBlockSsse3, with a table lookup for the left-pack.
QXJ_UTF_INLINE bool OneTwoByteBlockNeon(uint8x16_t v, int32_t *i, uint16_t *out, int32_t *o) {
  const uint8x16_t top = vandq_u8(v, vdupq_n_u8(0xC0));
  // E0 and up start longer characters; C0 and C1 would be overlong.
  const uint8x16_t wide = vorrq_u8(vcgeq_u8(v, vdupq_n_u8(0xE0)),
                                   vceqq_u8(vandq_u8(v, vdupq_n_u8(0xFE)), vdupq_n_u8(0xC0)));
  if (AnyLane(wide)) return false;
  int32_t take;
  unsigned keep;
  if (!OneTwoByteShape(MoveMask16(vceqq_u8(top, vdupq_n_u8(0x80))),
                       MoveMask16(vceqq_u8(top, vdupq_n_u8(0xC0))), 0, &take, &keep))
    return false;
  const uint8x16_t next = vextq_u8(v, vdupq_n_u8(0), 1);
  for (int half = 0; half < 2; ++half) {
    const uint16x8_t w = vreinterpretq_u16_u8(half == 0 ? vzip1q_u8(v, next) : vzip2q_u8(v, next));
    const uint16x8_t two = vorrq_u16(vshlq_n_u16(vandq_u16(w, vdupq_n_u16(0x001F)), 6),
                                     vandq_u16(vshrq_n_u16(w, 8), vdupq_n_u16(0x003F)));
    const uint16x8_t is_lead = vceqq_u16(vandq_u16(w, vdupq_n_u16(0x00C0)), vdupq_n_u16(0x00C0));
    const uint16x8_t units = vbslq_u16(is_lead, two, vandq_u16(w, vdupq_n_u16(0x00FF)));
    const unsigned k = (keep >> (8 * half)) & 0xFF;
    const uint8x8_t c = vcreate_u8(kPackControls.shuffle[k]);
    const uint8x8_t low = vadd_u8(c, c), high = vadd_u8(low, vdup_n_u8(1));
    const uint8x16_t control = vcombine_u8(vzip1_u8(low, high), vzip2_u8(low, high));
    Store16(reinterpret_cast<unsigned char *>(out + *o),
            vqtbl1q_u8(vreinterpretq_u8_u16(units), control));
    *o += kPackControls.count[k];
  }
  *i += take;
  return true;
}

int32_t Utf8Neon(const unsigned char *in, int32_t n, uint16_t *out) {
  int32_t i = 0, o = 0;
  while (n - i >= 16) {
    const uint8x16_t v = Load16(in + i);
    if (vmaxvq_u8(v) < 0x80) {
      unsigned char *p = reinterpret_cast<unsigned char *>(out + o);
      Store16(p, vreinterpretq_u8_u16(vmovl_u8(vget_low_u8(v))));
      Store16(p + 16, vreinterpretq_u8_u16(vmovl_high_u8(v)));
      i += 16;
      o += 16;
      continue;
    }
    const unsigned lead = in[i];
    if (lead >= 0xC2 && lead < 0xE0 && n - i >= 32 && TwoByteBlockNeon(in + i, out + o)) {
      i += 32;
      o += 16;
    } else if (lead >= 0xE0 && lead < 0xF0 && n - i >= 48 && ThreeByteBlockNeon(in + i, out + o)) {
      i += 48;
      o += 16;
    } else if (OneTwoByteBlockNeon(v, &i, out, &o)) {
      continue;
    } else if (!Utf8Steps(in, n, &i, out, &o, 16)) {
      return -1;
    }
  }
  return Utf8Tail(in, n, i, out, o);
}

// Sixteen units of U+0080..U+07FF to 32 bytes, or false; the interleaving store puts
// each lead before its continuation.
QXJ_UTF_INLINE bool TwoByteUnitsNeon(uint16x8_t a, uint16x8_t b, unsigned char *out) {
  const uint16x8_t lo = vminq_u16(a, b), hi = vmaxq_u16(a, b);
  if (vminvq_u16(lo) < 0x80 || vmaxvq_u16(hi) >= 0x800) return false;
  uint8x16x2_t bytes;
  bytes.val[0] = vorrq_u8(vcombine_u8(vshrn_n_u16(a, 6), vshrn_n_u16(b, 6)), vdupq_n_u8(0xC0));
  bytes.val[1] = vorrq_u8(vandq_u8(vcombine_u8(vmovn_u16(a), vmovn_u16(b)), vdupq_n_u8(0x3F)),
                          vdupq_n_u8(0x80));
  vst2q_u8(out, bytes);
  return true;
}

// Eight units below U+0800, ASCII and two-byte letters mixed, to their 8..16 bytes, or
// false: each lane holds both bytes of a two-byte form, or the ASCII byte, and the
// left-pack drops the second byte of the ASCII lanes.
QXJ_UTF_INLINE bool OneTwoByteUnitsNeon(uint16x8_t u, unsigned char *out, int64_t *o) {
  if (vmaxvq_u16(u) >= 0x800) return false;
  const uint16x8_t ascii = vcltq_u16(u, vdupq_n_u16(0x80));
  const uint16x8_t lead = vorrq_u16(vshrq_n_u16(u, 6), vdupq_n_u16(0x00C0));
  const uint16x8_t cont =
      vshlq_n_u16(vorrq_u16(vandq_u16(u, vdupq_n_u16(0x003F)), vdupq_n_u16(0x0080)), 8);
  const uint16x8_t lanes = vbslq_u16(ascii, u, vorrq_u16(lead, cont));
  const unsigned keep = 0x5555u | (~MoveMask16(vreinterpretq_u8_u16(ascii)) & 0xAAAAu);
  unsigned char *const start = out + *o;
  *o += StorePacked16(vreinterpretq_u8_u16(lanes), keep, start) - start;
  return true;
}

// Sixteen units of U+0800..U+FFFF, no surrogate among them, to 48 bytes, or false.
QXJ_UTF_INLINE bool ThreeByteUnitsNeon(uint16x8_t a, uint16x8_t b, unsigned char *out) {
  const uint16x8_t top = vdupq_n_u16(0xF800), surrogate = vdupq_n_u16(0xD800);
  const uint16x8_t bad = vorrq_u16(vorrq_u16(vceqq_u16(vandq_u16(a, top), surrogate),
                                             vceqq_u16(vandq_u16(b, top), surrogate)),
                                   vcltq_u16(vminq_u16(a, b), vdupq_n_u16(0x800)));
  if (vmaxvq_u16(bad) != 0) return false;
  const uint8x16_t six = vdupq_n_u8(0x3F), marker = vdupq_n_u8(0x80);
  uint8x16x3_t bytes;
  bytes.val[0] = vorrq_u8(vcombine_u8(vmovn_u16(vshrq_n_u16(a, 12)), vmovn_u16(vshrq_n_u16(b, 12))), vdupq_n_u8(0xE0));
  bytes.val[1] = vorrq_u8(vandq_u8(vcombine_u8(vshrn_n_u16(a, 6), vshrn_n_u16(b, 6)), six), marker);
  bytes.val[2] = vorrq_u8(vandq_u8(vcombine_u8(vmovn_u16(a), vmovn_u16(b)), six), marker);
  vst3q_u8(out, bytes);
  return true;
}

int32_t Utf16Neon(const uint16_t *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  int64_t o = 0;
  while (n - i >= 16) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in + i);
    const uint16x8_t a = vreinterpretq_u16_u8(Load16(p));
    const uint16x8_t b = vreinterpretq_u16_u8(Load16(p + 16));
    if (vmaxvq_u16(vorrq_u16(a, b)) < 0x80) {
      Store16(out + o, vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
      i += 16;
      o += 16;
    } else if (TwoByteUnitsNeon(a, b, out + o)) {
      i += 16;
      o += 32;
    } else if (ThreeByteUnitsNeon(a, b, out + o)) {
      i += 16;
      o += 48;
    } else if (OneTwoByteUnitsNeon(a, out, &o)) {
      i += 8;
    } else if (!Utf16Steps(in, n, &i, out, &o, 8)) {
      return -1;
    }
  }
  return Utf16Tail(in, n, i, out, o);
}

bool AsciiNeon(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  uint8x16_t all = vdupq_n_u8(0);
  for (; n - i >= 64; i += 64) {
    all = vorrq_u8(all, vorrq_u8(vorrq_u8(Load16(in + i), Load16(in + i + 16)),
                                 vorrq_u8(Load16(in + i + 32), Load16(in + i + 48))));
    if (vmaxvq_u8(all) >= 0x80) return false;
  }
  for (; n - i >= 16; i += 16) all = vorrq_u8(all, Load16(in + i));
  return vmaxvq_u8(all) < 0x80 && AsciiTail(in, n, i);
}
#endif  // QXJ_SIMD_NEON

#if defined(QXJ_SIMD_X86) || defined(QXJ_SIMD_NEON)
// ---- Checking UTF-8 without converting it (SSSE3, AVX2, NEON) ----
// Every error of UTF-8 shows in a byte and the one before it, apart from the count of
// continuation bytes, which shows two and three bytes back. Each error class is one
// bit; three nibble lookups (the high and low nibble of the byte before, the high
// nibble of the byte) give the classes each nibble allows, and a lane whose three
// answers share a bit holds that error. Two continuation bytes in a row are an error
// unless a three- or four-byte lead stands two or three bytes back, where they are
// required: the two cancel by an exclusive or.
constexpr uint8_t kTooShort = 1 << 0;   // a lead, then no continuation
constexpr uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF 90..BF
constexpr uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;  // C0 or C1, then a continuation
constexpr uint8_t kTooLarge80 = 1 << 6; // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;  // F0 80..8F (never with F5..FF: the same bit)
constexpr uint8_t kTwoConts = 1 << 7;   // a continuation, then another
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;  // whatever the low nibble

alignas(16) constexpr uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge80 | kOverlong4};
alignas(16) constexpr uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80 | kSurrogate,
    kCarry | kTooLarge | kTooLarge80,
    kCarry | kTooLarge | kTooLarge80};
alignas(16) constexpr uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge80 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};
// Subtracted with saturation, these leave a top bit exactly on E0..FF (two back) and
// F0..FF (three back).
constexpr uint8_t kThirdByteBias = 0xE0 - 0x80;
constexpr uint8_t kFourthByteBias = 0xF0 - 0x80;
#endif

#if defined(QXJ_SIMD_X86)
// The error bits of a block, given the block before it.
QXJ_TARGET_SSSE3 inline __m128i Utf8Errors16(__m128i v, __m128i before) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i prev1 = _mm_alignr_epi8(v, before, 15);
  const __m128i first_high = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(kFirstHigh)),
                                              _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
  const __m128i first_low = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(kFirstLow)),
                                             _mm_and_si128(prev1, nibble));
  const __m128i second_high = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(kSecondHigh)),
                                               _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i special = _mm_and_si128(_mm_and_si128(first_high, first_low), second_high);
  const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(v, before, 14), _mm_set1_epi8(static_cast<char>(kThirdByteBias)));
  const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(v, before, 13), _mm_set1_epi8(static_cast<char>(kFourthByteBias)));
  const __m128i required = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  return _mm_xor_si128(required, special);
}

// The UTF-16 units a block's characters make: one per byte that is no continuation,
// and one more per four-byte lead.
QXJ_TARGET_SSSE3 inline int32_t Utf16Units16(__m128i v) {
  const __m128i conts = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                                       _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i leads4 = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xF0))), v);
  return 16 - std::popcount(static_cast<unsigned>(_mm_movemask_epi8(conts))) +
         std::popcount(static_cast<unsigned>(_mm_movemask_epi8(leads4)));
}

QXJ_TARGET_SSSE3 int32_t Utf8LengthSsse3(const unsigned char *in, int32_t n) {
  __m128i before = _mm_setzero_si128(), errors = _mm_setzero_si128();
  int64_t units = 0;
  int32_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i v = Load16(in + i);
    // ASCII after ASCII holds no error and one unit a byte.
    if (_mm_movemask_epi8(_mm_or_si128(v, before)) == 0) {
      units += 16;
    } else {
      errors = _mm_or_si128(errors, Utf8Errors16(v, before));
      units += Utf16Units16(v);
    }
    before = v;
  }
  // The rest, padded with zeros: the first zero after the text shows a character it
  // cuts short, and each zero counts one unit, taken off again.
  alignas(16) unsigned char tail[16] = {};
  std::memcpy(tail, in + i, static_cast<size_t>(n - i));
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
  errors = _mm_or_si128(errors, Utf8Errors16(v, before));
  units += Utf16Units16(v) - (16 - (n - i));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) return -1;
  return static_cast<int32_t>(units);
}

QXJ_TARGET_AVX2 inline __m256i Table32(const uint8_t *table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table)));
}

QXJ_TARGET_AVX2 inline __m256i Utf8Errors32(__m256i v, __m256i before) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // The 32 bytes before v's lanes: the upper half of `before`, then v's lower half.
  const __m256i joined = _mm256_permute2x128_si256(before, v, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(v, joined, 15);
  const __m256i first_high =
      _mm256_shuffle_epi8(Table32(kFirstHigh), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
  const __m256i first_low = _mm256_shuffle_epi8(Table32(kFirstLow), _mm256_and_si256(prev1, nibble));
  const __m256i second_high =
      _mm256_shuffle_epi8(Table32(kSecondHigh), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(first_high, first_low), second_high);
  const __m256i third = _mm256_subs_epu8(_mm256_alignr_epi8(v, joined, 14),
                                         _mm256_set1_epi8(static_cast<char>(kThirdByteBias)));
  const __m256i fourth = _mm256_subs_epu8(_mm256_alignr_epi8(v, joined, 13),
                                          _mm256_set1_epi8(static_cast<char>(kFourthByteBias)));
  const __m256i required =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(required, special);
}

QXJ_TARGET_AVX2 inline int32_t Utf16Units32(__m256i v) {
  const __m256i conts = _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0))),
                                          _mm256_set1_epi8(static_cast<char>(0x80)));
  const __m256i leads4 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(0xF0))), v);
  return 32 - std::popcount(static_cast<uint32_t>(_mm256_movemask_epi8(conts))) +
         std::popcount(static_cast<uint32_t>(_mm256_movemask_epi8(leads4)));
}

QXJ_TARGET_AVX2 int32_t Utf8LengthAvx2(const unsigned char *in, int32_t n) {
  __m256i before = _mm256_setzero_si256(), errors = _mm256_setzero_si256();
  int64_t units = 0;
  int32_t i = 0;
  for (; n - i >= 32; i += 32) {
    const __m256i v = Load32(in + i);
    if (_mm256_movemask_epi8(_mm256_or_si256(v, before)) == 0) {
      units += 32;
    } else {
      errors = _mm256_or_si256(errors, Utf8Errors32(v, before));
      units += Utf16Units32(v);
    }
    before = v;
  }
  alignas(32) unsigned char tail[32] = {};
  std::memcpy(tail, in + i, static_cast<size_t>(n - i));
  const __m256i v = Load32(tail);
  errors = _mm256_or_si256(errors, Utf8Errors32(v, before));
  units += Utf16Units32(v) - (32 - (n - i));
  if (!_mm256_testz_si256(errors, errors)) return -1;
  return static_cast<int32_t>(units);
}
#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)
inline uint8x16_t Utf8ErrorsNeon(uint8x16_t v, uint8x16_t before) {
  const uint8x16_t prev1 = vextq_u8(before, v, 15);
  const uint8x16_t first_high = vqtbl1q_u8(vld1q_u8(kFirstHigh), vshrq_n_u8(prev1, 4));
  const uint8x16_t first_low = vqtbl1q_u8(vld1q_u8(kFirstLow), vandq_u8(prev1, vdupq_n_u8(0x0F)));
  const uint8x16_t second_high = vqtbl1q_u8(vld1q_u8(kSecondHigh), vshrq_n_u8(v, 4));
  const uint8x16_t special = vandq_u8(vandq_u8(first_high, first_low), second_high);
  const uint8x16_t third = vqsubq_u8(vextq_u8(before, v, 14), vdupq_n_u8(kThirdByteBias));
  const uint8x16_t fourth = vqsubq_u8(vextq_u8(before, v, 13), vdupq_n_u8(kFourthByteBias));
  const uint8x16_t required = vandq_u8(vorrq_u8(third, fourth), vdupq_n_u8(0x80));
  return veorq_u8(required, special);
}

inline int32_t Utf16UnitsNeon(uint8x16_t v) {
  const uint8x16_t conts = vceqq_u8(vandq_u8(v, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
  const uint8x16_t leads4 = vcgeq_u8(v, vdupq_n_u8(0xF0));
  return 16 - static_cast<int32_t>(vaddvq_u8(vandq_u8(conts, vdupq_n_u8(1)))) +
         static_cast<int32_t>(vaddvq_u8(vandq_u8(leads4, vdupq_n_u8(1))));
}

int32_t Utf8LengthNeon(const unsigned char *in, int32_t n) {
  uint8x16_t before = vdupq_n_u8(0), errors = vdupq_n_u8(0);
  int64_t units = 0;
  int32_t i = 0;
  for (; n - i >= 16; i += 16) {
    const uint8x16_t v = Load16(in + i);
    if (vmaxvq_u8(vorrq_u8(v, before)) < 0x80) {
      units += 16;
    } else {
      errors = vorrq_u8(errors, Utf8ErrorsNeon(v, before));
      units += Utf16UnitsNeon(v);
    }
    before = v;
  }
  unsigned char tail[16] = {};
  std::memcpy(tail, in + i, static_cast<size_t>(n - i));
  const uint8x16_t v = Load16(tail);
  errors = vorrq_u8(errors, Utf8ErrorsNeon(v, before));
  units += Utf16UnitsNeon(v) - (16 - (n - i));
  if (vmaxvq_u8(errors) != 0) return -1;
  return static_cast<int32_t>(units);
}
#endif  // QXJ_SIMD_NEON

#undef QXJ_UTF_INLINE

}  // namespace

int64_t Utf8ToUtf16Bound(int32_t n) { return n; }
int64_t Utf16ToUtf8Bound(int32_t n) { return 3 * static_cast<int64_t>(n); }

int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return Utf8Avx2(in, n, out);
    case SimdLevel::kSsse3: return Utf8Ssse3(in, n, out);
    case SimdLevel::kSse2: return Utf8Sse2(in, n, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return Utf8Neon(in, n, out);
#endif
    default: return Utf8Tail(in, n, 0, out, 0);
  }
}

// From SSSE3 up and with NEON the text is checked by table lookups without being
// converted. Below, it is converted block by block into a small buffer that is thrown
// away, so that the check is the conversion's own. Those blocks end before a byte that
// is not a continuation byte, so no valid character is ever split; where the three
// bytes before the planned end are all continuation bytes too, the text already holds
// four in a row and is invalid however it is cut.
int32_t Utf8ToUtf16LengthWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return Utf8LengthAvx2(in, n);
    case SimdLevel::kSsse3: return Utf8LengthSsse3(in, n);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return Utf8LengthNeon(in, n);
#endif
    default: break;
  }
  constexpr int32_t kBlock = 2048;
  uint16_t units[kBlock];
  int64_t total = 0;
  int32_t i = 0;
  while (i < n) {
    int32_t end = n - i <= kBlock ? n : i + kBlock;
    if (end < n) {
      int32_t cut = end;
      while (cut > end - 3 && (in[cut] & 0xC0) == 0x80) --cut;
      end = cut;
    }
    const int32_t written = Utf8ToUtf16With(level, in + i, end - i, units);
    if (written < 0) return -1;
    total += written;
    i = end;
  }
  return static_cast<int32_t>(total);  // at most one unit per byte
}

int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return Utf16Avx2(in, n, out);
    case SimdLevel::kSsse3: return Utf16Ssse3(in, n, out);
    case SimdLevel::kSse2: return Utf16Sse2(in, n, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return Utf16Neon(in, n, out);
#endif
    default: return Utf16Tail(in, n, 0, out, 0);
  }
}

bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return AsciiAvx2(in, n);
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return AsciiSse2(in, n);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return AsciiNeon(in, n);
#endif
    default: return AsciiTail(in, n, 0);
  }
}

int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out) {
  return Utf8ToUtf16With(BestSimdLevel(), in, n, out);
}
int32_t Utf8ToUtf16Length(const unsigned char *in, int32_t n) {
  return Utf8ToUtf16LengthWith(BestSimdLevel(), in, n);
}
int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out) {
  return Utf16ToUtf8With(BestSimdLevel(), in, n, out);
}
bool IsAsciiBytes(const unsigned char *in, int32_t n) {
  return IsAsciiBytesWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
