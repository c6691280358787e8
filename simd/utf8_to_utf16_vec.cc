// UTF-8 to UTF-16's vector form, one algorithm for every level; utf8_to_utf16.cc has
// the plain loop, which takes the tail, and picks the level. Blocks of ASCII are
// widened a vector at a time. Any other block is taken sixteen bytes at a time, as the
// first shape that fits: with a byte shuffle (SSSE3, NEON), sixteen three-byte
// characters (48 bytes, parted into leads and continuations by a de-interleaving load)
// or ASCII and two-byte characters mixed (left-packed); without one (SSE2), sixteen
// two-byte characters (32 bytes, parted likewise). A block of no shape goes to the plain steps up to its end,
// which is also where every error is found. AVX2 widens its blocks of 32 ASCII bytes
// and hands the rest to SSSE3's steps until a block of ASCII has passed: text that is
// not ASCII seldom turns back to it for 32 bytes. A shape is only tried where all its
// bytes lie before in + n; nothing past in + n is read.
//
// It follows no published algorithm. Its fast cases are in the spirit of Lemire and
// Mula's transcoder ("Transcoding billions of Unicode characters per second with SIMD
// instructions", Software: Practice and Experience, 2022), which also passes ASCII and
// blocks of short characters whole and shapes the rest through large shuffle tables;
// the few shapes here and their checks are this code's own, and the validation stays
// the plain step's.
#include <cstdint>

#include "simd/utf8_to_utf16.h"
#include "simd/utf_steps.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

// The steps are forced inline: the plain step once per character would cost a call
// each, and a block step out of line would pass its vectors through memory.
#define QXJ_UTF_INLINE inline __attribute__((always_inline))

QXJ_UTF_INLINE void WidenAscii(Bytes v, uint16_t *out) {
  StoreUnits(out, WidenLow(v));
  StoreUnits(out + kBytes / 2, WidenHigh(v));
}

// 32 bytes that are sixteen two-byte characters (Greek, Cyrillic, Hebrew, Arabic runs)
// to sixteen units, or false when they are anything else.
QXJ_UTF_INLINE bool TwoByteBlock(const unsigned char *p, uint16_t *out) {
  Bytes lead, cont;
  LoadPairs(p, lead, cont);
  // Leads C2..DF (C0 and C1 would be overlong); continuations 80..BF, below -0x40 as
  // signed bytes.
  if (!All(And(Below(Sub(lead, SplatBytes(0xC2)), 0xE0 - 0xC2), BelowSigned(cont, -0x40))))
    return false;
  StorePairs(reinterpret_cast<unsigned char *>(out),
             Or(ShiftLeft<6>(lead), And(cont, SplatBytes(0x3F))),
             And(ShiftRight<2>(lead), SplatBytes(0x07)));
  return true;
}

// 48 bytes that are sixteen three-byte characters (CJK and the other scripts of
// U+0800..U+FFFF) to sixteen units, or false.
QXJ_UTF_INLINE bool ThreeByteBlock(const unsigned char *p, uint16_t *out) {
  Bytes lead, middle, last;
  LoadTriples(p, lead, middle, last);
  const Mask8 shaped = And(Eq(And(lead, SplatBytes(0xF0)), SplatBytes(0xE0)),
                           And(BelowSigned(middle, -0x40), BelowSigned(last, -0x40)));
  const Bytes high = Or(ShiftLeft<4>(lead), ShiftRight<2>(And(middle, SplatBytes(0x3F))));
  // Below U+0800 is overlong; D800..DFFF are the encoded surrogates.
  const Mask8 bad = Or(Below(high, 0x08), Eq(And(high, SplatBytes(0xF8)), SplatBytes(0xD8)));
  if (!All(AndNot(shaped, bad))) return false;
  StorePairs(reinterpret_cast<unsigned char *>(out),
             Or(ShiftLeft<6>(middle), And(last, SplatBytes(0x3F))), high);
  return true;
}

// Which of the sixteen bytes to decode and which of them start characters, for a
// block of ASCII and two-byte characters mixed: `take` is 16, or 15 when the last byte
// is a lead whose continuation lies beyond; false when the block does not pair every
// lead with one continuation (the plain steps then decide).
QXJ_UTF_INLINE bool OneTwoByteShape(uint32_t cont, uint32_t lead, int32_t *take, uint32_t *keep) {
  if ((cont & 1) != 0) return false;
  *take = 16;
  if (lead & 0x8000) {
    *take = 15;
    lead &= 0x7FFF;
  }
  if (((lead << 1) & 0xFFFF) != cont) return false;
  *keep = ~cont & (*take == 16 ? 0xFFFFu : 0x7FFFu);
  return true;
}

// Each lane the byte after it, the last lane zero.
alignas(16) constexpr unsigned char kNextByte[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                                                     9, 10, 11, 12, 13, 14, 15, 0x80};

// Sixteen bytes of ASCII and two-byte characters mixed (accented Latin, Greek and
// Cyrillic among spaces) to their units, or false. Each byte and the next make a unit,
// decoded as a whole character where the byte is a lead; the units of the continuation
// bytes are dropped by the left-pack.
QXJ_UTF_INLINE bool OneTwoByteBlock(Bytes v, int64_t *i, uint16_t *out, int64_t *o) {
  // E0 and up start longer characters; C0 and C1 would be overlong.
  if (Any(Or(AtLeast(v, 0xE0), Eq(And(v, SplatBytes(0xFE)), SplatBytes(0xC0))))) return false;
  const Bytes top = And(v, SplatBytes(0xC0));
  int32_t take;
  uint32_t keep;
  if (!OneTwoByteShape(Bits(Eq(top, SplatBytes(0x80))), Bits(Eq(top, SplatBytes(0xC0))), &take,
                       &keep))
    return false;
  const Bytes next = Shuffle(v, LoadBytes(kNextByte));
  const auto half = [&](Units w, uint32_t kept) {
    const Units two = Or(ShiftLeft<6>(And(w, SplatUnits(0x001F))),
                         And(ShiftRight<8>(w), SplatUnits(0x003F)));
    const Mask16 is_lead = Eq(And(w, SplatUnits(0x00C0)), SplatUnits(0x00C0));
    uint16_t *const start = out + *o;
    *o += StorePackedUnits(Select(is_lead, two, And(w, SplatUnits(0x00FF))), kept, start) - start;
  };
  half(AsUnits(ZipLow(v, next)), keep & 0xFF);
  half(AsUnits(ZipHigh(v, next)), keep >> 8);
  *i += take;
  return true;
}

// The steps of sixteen bytes from in[*at] and out[*written] while sixteen are left, at a
// level of 16 lanes; with kUntilAscii, only until a block of ASCII has passed. False for
// invalid input.
template <bool kUntilAscii>
QXJ_UTF_INLINE bool Steps16(const unsigned char *in, int32_t n, int64_t *at, uint16_t *out,
                            int64_t *written) {
  int64_t i = *at, o = *written;
  bool ok = true;
  while (n - i >= 16) {
    const Bytes v = LoadBytes(in + i);
    if (!AnyHighBit(v)) [[likely]] {
      WidenAscii(v, out + o);
      i += 16;
      o += 16;
      if (kUntilAscii) break;
      continue;
    }
    const uint32_t lead = in[i];
    if constexpr (kHasLookup16) {
      if (lead - 0xE0u < 0x10u && n - i >= 48 && ThreeByteBlock(in + i, out + o)) {
        i += 48;
        o += 16;
        continue;
      }
      if (OneTwoByteBlock(v, &i, out, &o)) continue;
    } else if (lead - 0xC2u < 0xE0u - 0xC2u && n - i >= 32 && TwoByteBlock(in + i, out + o)) {
      i += 32;
      o += 16;
      continue;
    }
    if (!Utf8Steps(in, n, &i, out, &o, 16)) {
      ok = false;
      break;
    }
  }
  *at = i;
  *written = o;
  return ok;
}

// The level's blocks: at 16 lanes the steps above, at 32 (AVX2) blocks of ASCII and
// SSSE3's steps between them.
template <int kLanes>
QXJ_UTF_INLINE int64_t Blocks(const unsigned char *in, int32_t n, uint16_t *out, int64_t *done) {
  int64_t i = 0, o = 0;
  if constexpr (kLanes == 16) {
    if (!Steps16<false>(in, n, &i, out, &o)) return -1;
  } else {
    while (n - i >= kLanes) {
      const Bytes v = LoadBytes(in + i);
      if (!AnyHighBit(v)) [[likely]] {
        WidenAscii(v, out + o);
        i += kLanes;
        o += kLanes;
        continue;
      }
      // Copies, so that the loop keeps its positions in registers.
      int64_t at = i, written = o;
      EndWideCode();
      if (!::qxj::QXJ_VEC_BLOCK16_NS::Utf8ToUtf16Run(in, n, &at, out, &written)) return -1;
      i = at;
      o = written;
    }
  }
  *done = i;
  return o;
}

#undef QXJ_UTF_INLINE

}  // namespace

int64_t Utf8ToUtf16Blocks(const unsigned char *in, int32_t n, uint16_t *out, int64_t *done) {
  return Blocks<kBytes>(in, n, out, done);
}

#if defined(QXJ_VEC_BLOCK16)
bool Utf8ToUtf16Run(const unsigned char *in, int32_t n, int64_t *i, uint16_t *out, int64_t *o) {
  return Steps16<true>(in, n, i, out, o);
}
#endif

}  // namespace QXJ_VEC_NS
}  // namespace qxj
