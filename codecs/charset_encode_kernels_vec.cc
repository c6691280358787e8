// The UTF-8-to-charset loop's vector form, one algorithm for every level.
//
// The vector blocks below start where the block before them ended, even inside a
// character: its first lanes are then the continuations of one that the lanes before
// it (the last of the block before) began. So a block's place never waits for the
// one before it to be decoded. A block that goes by plain steps starts them where
// that character began, which no block has written.
//
// Each block is tried in two shapes. The first, cheap one is ASCII and characters led
// by C2 or C3, all of whose continuations come right after such a lead; it needs a
// block that does not start inside another kind of character. The second takes any
// character whose lead has all the continuations it needs and none it does not,
// provided that the index agrees to drop every character from U+0100 up in it (see
// lead_high): other scripts and astral characters are dropped in lanes too. In both,
// ASCII lanes and the continuations of C2 and C3 are kept, the latter as their
// character's byte, and everything else packed away.
//
// SSE2 has no byte shuffle to pack with: it copies ASCII blocks and steps through the
// rest.
#include <cstdint>

#include "codecs/charset_encode_kernels.h"
#include "codecs/charset_encode_steps.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

using charset_steps::CheapStart;
using charset_steps::CutAtEnd;
using charset_steps::Steps;

constexpr uint32_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;

// The second shape, for a block v after the block `last`. Kept out of line: its
// constants would otherwise crowd the registers of the loop's common path.
__attribute__((noinline)) bool AnyShape(const unsigned char *lead_high,
                                        const unsigned char *lead_low, Bytes v, Bytes last) {
  const Bytes prev = Prev<1>(v, last), prev2 = Prev<2>(v, last), prev3 = Prev<3>(v, last);
  // Lanes that must be continuations: one after a lead, two after one from E0 up,
  // three after one from F0 up.
  const Mask8 must = Or(Or(AtLeast(prev, 0xC0), AtLeast(prev2, 0xE0)), AtLeast(prev3, 0xF0));
  // 0x80..0xBF are the signed bytes below -64.
  const Mask8 cont = BelowSigned(v, static_cast<signed char>(0xC0));
  const Bytes left = And(Lookup16(LoadTable16(lead_high), ShiftRight4(v)),
                         Lookup16(LoadTable16(lead_low), And(v, SplatBytes(0x0F))));
  // E0 then 0x80..0x9F is overlong, the signed bytes below -96.
  const Mask8 overlong =
      And(Eq(prev, SplatBytes(0xE0)), BelowSigned(v, static_cast<signed char>(0xA0)));
  return !Any(Or(Xor(must, cont), Or(overlong, AboveSigned(left, 0))));
}

[[maybe_unused]] int32_t AsciiBlocks(const uint8_t *table, const unsigned char *in, int32_t n,
                                     unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  while (n - i >= kBytes) {
    const Bytes v = LoadBytes(in + i);
    // Stored whole either way, for the block's ASCII or its ASCII prefix.
    StoreBytes(o, v);
    const uint32_t high = Bits(BelowSigned(v, 0));
    if (high == 0) {
      o += kBytes;
      i += kBytes;
      continue;
    }
    const int ascii = __builtin_ctz(high);
    o += ascii;
    i = Steps(table, in, i + ascii, i + kBytes, n, &o);
  }
  Steps(table, in, i, n, n, &o);
  return static_cast<int32_t>(o - out);
}

// The blocks, for a charset that drops U+0080..U+009F (drop_c1) or keeps them: a
// separate loop for each, so that the common path holds no test of it and no mask
// that one of them never needs.
template <bool drop_c1>
int32_t Blocks(const uint8_t *table, const unsigned char *lead_high, const unsigned char *lead_low,
               const unsigned char *in, int32_t n, unsigned char *out) {
  const Bytes lead_bits = SplatBytes(0xFE);
  const Bytes c2 = SplatBytes(0xC2);
  unsigned char *o = out;
  int64_t i = 0;
  Bytes last = SplatBytes(0);  // the block before, or zeros after plain steps
  int64_t cut = 0;             // CutAtEnd of the block before, or 0
  bool cheap = true;           // CheapStart of the block before
  while (n - i >= kBytes) {
    const Bytes v = LoadBytes(in + i);
    // One branch on both: text ends a block inside a character at random, and a
    // branch on that alone, mispredicted as often, cost a fifth of the speed and more
    // once the text no longer fits in the second-level cache.
    if (!(AnyHighBit(v) | (cut != 0))) {
      StoreBytes(o, v);
      o += kBytes;
      i += kBytes;
      last = v;
      continue;
    }
    const Bytes prev = Prev<1>(v, last);
    const Mask8 after_c2c3 = Eq(And(prev, lead_bits), c2);
    const Mask8 cont = BelowSigned(v, static_cast<signed char>(0xC0));
    // After C3 a continuation stands for 0x40 more.
    const Bytes bytes = Or(v, Keep(Eq(prev, SplatBytes(0xC3)), SplatBytes(0x40)));
    // U+0080..U+009F: C2 then 0x80..0x9F, the signed bytes below -96.
    const Mask8 c1 = drop_c1 ? And(Eq(prev, c2), BelowSigned(v, static_cast<signed char>(0xA0)))
                             : NoLanes();
    if (cheap) {
      const Mask8 c2c3 = Eq(And(v, lead_bits), c2);
      // Every byte above 0x7F a lead or a continuation, and continuations exactly
      // after leads.
      const Mask8 bad = Or(Xor(after_c2c3, cont), AndNot(BelowSigned(v, 0), Or(c2c3, cont)));
      if (!Any(bad)) {
        o = StorePacked(bytes, ~Bits(Or(c2c3, c1)) & kAllLanes, o);
        cut = (in[i + kBytes - 1] & 0xFE) == 0xC2 ? 1 : 0;
        last = v;
        i += kBytes;
        continue;
      }
    }
    if (!AnyShape(lead_high, lead_low, v, last)) {
      i = Steps(table, in, i - cut, i + kBytes, n, &o);
      last = SplatBytes(0);
      cut = 0;
      cheap = true;
      continue;
    }
    const Mask8 kept = Or(AndNot(And(after_c2c3, cont), c1), AboveSigned(v, -1));
    o = StorePacked(bytes, Bits(kept), o);
    cut = CutAtEnd(in + i + kBytes);
    cheap = CheapStart(in + i + kBytes, cut);
    last = v;
    i += kBytes;
  }
  Steps(table, in, i - cut, n, n, &o);
  return static_cast<int32_t>(o - out);
}

}  // namespace

int32_t Utf8ToCharsetBlocks(const uint8_t *table, const unsigned char *lead_high,
                            const unsigned char *lead_low, bool drop_c1,
                            const unsigned char *in, int32_t n, unsigned char *out) {
  if constexpr (!kHasLookup16) return AsciiBlocks(table, in, n, out);
  return drop_c1 ? Blocks<true>(table, lead_high, lead_low, in, n, out)
                 : Blocks<false>(table, lead_high, lead_low, in, n, out);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
