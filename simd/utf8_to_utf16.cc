// UTF-8 to UTF-16, validated in the same pass. The plain loop is the rule: one
// character at a time through the strict reader of simd/utf_character.h. The vector
// loops move whole blocks while they hold only ASCII (sixteen bytes with SSE2, SSSE3
// and NEON, thirty-two with AVX2), and blocks made only of two-byte characters, or
// with a byte shuffle (SSSE3, AVX2, NEON) only of three-byte ones or of ASCII and
// two-byte characters mixed (left-packed), as such. A block of any other shape goes to
// the plain step up to the next block edge, which is also where every error is found;
// the tail is the plain loop's.
//
// It follows no published algorithm. Its fast cases are in the spirit of Lemire and
// Mula's transcoder ("Transcoding billions of Unicode characters per second with SIMD
// instructions", Software: Practice and Experience, 2022), which also passes ASCII and
// blocks of short characters whole and shapes the rest through large shuffle tables;
// the few shapes here and their checks are this code's own, and the validation stays
// the plain step's.
#include "simd/utf8_to_utf16.h"

#include "simd/left_pack.h"
#include "simd/simd.h"
#include "simd/utf_character.h"

namespace qxj {
namespace {

// The block and character steps are forced inline: called out of line from the AVX2
// loops, they would run in SSE encoding between AVX ones, and the plain step once per
// character would cost a call each.
#define QXJ_UTF_INLINE inline __attribute__((always_inline))

// One character of UTF-8 at in[*i], n - *i > 0 bytes left, to UTF-16 at out[*o].
// False when the bytes there do not start a valid sequence.
QXJ_UTF_INLINE bool Utf8Step(const unsigned char *in, int32_t n, int32_t *i, uint16_t *out, int32_t *o) {
  // Each length on a path of its own, where the count of units is known.
  return ReadUtf8(in + *i, n - *i, [&](uint32_t cp, int length) {
    *o += EncodeUtf16(cp, out + *o);
    *i += length;
  });
}

// The plain loop, also the vector loops' tail: from in[i] and out[o] to the end.
int32_t Utf8Tail(const unsigned char *in, int32_t n, int32_t i, uint16_t *out, int32_t o) {
  while (i < n) {
    if (!Utf8Step(in, n, &i, out, &o)) return -1;
  }
  return o;
}

// The plain steps from in[*i] until the block of `block` bytes that starts there is
// passed, so that the vector loops resume at a character edge.
QXJ_UTF_INLINE bool Utf8Steps(const unsigned char *in, int32_t n, int32_t *i, uint16_t *out, int32_t *o,
                      int32_t block) {
  const int32_t stop = *i + block;
  while (*i < stop && *i < n) {
    if (!Utf8Step(in, n, i, out, o)) return false;
  }
  return true;
}

// The loop of the SSE2 and NEON forms: `block` takes the block of sixteen bytes at
// in + *i, or says the input is invalid; the plain loop takes what is left.
template <class Block>
QXJ_UTF_INLINE int32_t Utf8Loop(const unsigned char *in, int32_t n, uint16_t *out, Block block) {
  int32_t i = 0, o = 0;
  while (n - i >= 16) {
    if (!block(&i, &o)) return -1;
  }
  return Utf8Tail(in, n, i, out, o);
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
  return Utf8Loop(in, n, out, [&](int32_t *i, int32_t *o) {
    const __m128i v = Load16(in + *i);
    if (_mm_movemask_epi8(v) != 0) return MixedBlockSse2(v, in, n, i, out, o);
    WidenAscii16(v, out + *o);
    *i += 16;
    *o += 16;
    return true;
  });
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
    // SSE code after 256-bit work runs slowly until the upper halves are cleared, and
    // the compiler does not always clear them before this call.
    _mm256_zeroupper();
    if (!Utf8Ssse3Run(in, n, &i, out, &o)) return -1;
  }
  return Utf8Tail(in, n, i, out, o);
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
  return Utf8Loop(in, n, out, [&](int32_t *i, int32_t *o) {
    const uint8x16_t v = Load16(in + *i);
    const unsigned lead = in[*i];
    if (vmaxvq_u8(v) < 0x80) {
      unsigned char *p = reinterpret_cast<unsigned char *>(out + *o);
      Store16(p, vreinterpretq_u8_u16(vmovl_u8(vget_low_u8(v))));
      Store16(p + 16, vreinterpretq_u8_u16(vmovl_high_u8(v)));
      *i += 16;
      *o += 16;
    } else if (lead >= 0xC2 && lead < 0xE0 && n - *i >= 32 && TwoByteBlockNeon(in + *i, out + *o)) {
      *i += 32;
      *o += 16;
    } else if (lead >= 0xE0 && lead < 0xF0 && n - *i >= 48 &&
               ThreeByteBlockNeon(in + *i, out + *o)) {
      *i += 48;
      *o += 16;
    } else if (!OneTwoByteBlockNeon(v, i, out, o)) {
      return Utf8Steps(in, n, i, out, o, 16);
    }
    return true;
  });
}
#endif  // QXJ_SIMD_NEON

#undef QXJ_UTF_INLINE

}  // namespace

int64_t Utf8ToUtf16Bound(int32_t n) { return n; }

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

int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out) {
  return Utf8ToUtf16With(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
