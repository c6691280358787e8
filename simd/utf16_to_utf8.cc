// UTF-16 to UTF-8, unpaired surrogates refused in the same pass. The plain loop takes
// one character at a time through simd/utf_character.h. The vector loops move blocks
// of sixteen units (thirty-two with AVX2) that are all ASCII, and of eight (sixteen
// with NEON) that are all two-byte characters or, with a byte shuffle (SSSE3, AVX2,
// NEON), all three-byte ones or ASCII and two-byte characters mixed (left-packed). A
// block of any other shape goes to the plain step up to its end, where every unpaired
// surrogate is found; the tail is the plain loop's.
//
// It follows no published algorithm: the shapes and checks are this code's own. Its
// fast cases are in the spirit of Lemire and Mula's transcoder ("Transcoding billions
// of Unicode characters per second with SIMD instructions", Software: Practice and
// Experience, 2022), which handles more shapes through larger tables.
#include "simd/utf16_to_utf8.h"

#include "simd/left_pack.h"
#include "simd/simd.h"
#include "simd/utf_character.h"

namespace qxj {
namespace {

// The block and character steps are forced inline: called out of line from the AVX2
// loops, they would run in SSE encoding between AVX ones, and the plain step once per
// character would cost a call each.
#define QXJ_UTF_INLINE inline __attribute__((always_inline))

// One character of UTF-16 at in[*i] to UTF-8 at out[*o]; false for an unpaired
// surrogate. The byte count is kept in 64 bits: 3n passes INT32_MAX for large n.
QXJ_UTF_INLINE bool Utf16Step(const uint16_t *in, int32_t n, int32_t *i, unsigned char *out, int64_t *o) {
  uint16_t u;
  __builtin_memcpy(&u, in + *i, 2);
  unsigned char *p = out + *o;
  // One encoding call per range of the unit, each folded to its own stores and count.
  if (u < 0x80) {
    *o += EncodeUtf8(u, p);
  } else if (u < 0x800) {
    *o += EncodeUtf8(u, p);
  } else if (u < 0xD800 || u > 0xDFFF) {
    *o += EncodeUtf8(u, p);
  } else {
    uint32_t cp;
    if (DecodeUtf16(in + *i, n - *i, &cp) == 0) return false;
    *o += EncodeUtf8(cp, p);
    *i += 1;
  }
  *i += 1;
  return true;
}

// The plain loop, also the vector loops' tail: from in[i] and out[o] to the end.
int32_t Utf16Tail(const uint16_t *in, int32_t n, int32_t i, unsigned char *out, int64_t o) {
  while (i < n) {
    if (!Utf16Step(in, n, &i, out, &o)) return -1;
  }
  // Only a result the 32-bit lengths can carry is a result.
  return o > INT32_MAX ? -1 : static_cast<int32_t>(o);
}

// The plain steps from in[*i] until the block of `block` units that starts there is
// passed, so that the vector loops resume at a character edge.
QXJ_UTF_INLINE bool Utf16Steps(const uint16_t *in, int32_t n, int32_t *i, unsigned char *out,
                       int64_t *o, int32_t block) {
  const int32_t stop = *i + block;
  while (*i < stop && *i < n) {
    if (!Utf16Step(in, n, i, out, o)) return false;
  }
  return true;
}

// The loop of the SSE2 and NEON forms: `block` takes the block of sixteen units at p
// (in + *i), or says the input is invalid; the plain loop takes what is left.
template <class Block>
QXJ_UTF_INLINE int32_t Utf16Loop(const uint16_t *in, int32_t n, unsigned char *out, Block block) {
  int32_t i = 0;
  int64_t o = 0;
  while (n - i >= 16) {
    if (!block(reinterpret_cast<const unsigned char *>(in + i), &i, &o)) return -1;
  }
  return Utf16Tail(in, n, i, out, o);
}

#if defined(QXJ_SIMD_X86)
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
  return Utf16Loop(in, n, out, [&](const unsigned char *p, int32_t *i, int64_t *o) {
    const __m128i a = Load16(p), b = Load16(p + 16);
    if (!AsciiUnitsSse2(a, b, out + *o)) return MixedUnitsSse2(a, in, n, i, out, o);
    *i += 16;
    *o += 16;
    return true;
  });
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
#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)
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
  return Utf16Loop(in, n, out, [&](const unsigned char *p, int32_t *i, int64_t *o) {
    const uint16x8_t a = vreinterpretq_u16_u8(Load16(p));
    const uint16x8_t b = vreinterpretq_u16_u8(Load16(p + 16));
    int32_t units = 16;
    if (vmaxvq_u16(vorrq_u16(a, b)) < 0x80) {
      Store16(out + *o, vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
      *o += 16;
    } else if (TwoByteUnitsNeon(a, b, out + *o)) {
      *o += 32;
    } else if (ThreeByteUnitsNeon(a, b, out + *o)) {
      *o += 48;
    } else if (OneTwoByteUnitsNeon(a, out, o)) {
      units = 8;
    } else {
      return Utf16Steps(in, n, i, out, o, 8);
    }
    *i += units;
    return true;
  });
}
#endif  // QXJ_SIMD_NEON

#undef QXJ_UTF_INLINE

}  // namespace

int64_t Utf16ToUtf8Bound(int32_t n) { return 3 * static_cast<int64_t>(n); }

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

int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out) {
  return Utf16ToUtf8With(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
