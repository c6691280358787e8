// The charset-to-UTF-8 loop's vector form, one algorithm for every level. Blocks whose
// bytes all take at most two bytes of UTF-8 (every block of Latin-1; in Windows-1252
// those without 0x80..0x9F) are encoded in lanes: each byte becomes a lead and a trail
// byte, the lead the byte itself below 0x80 and C2 or C3 above, the trail 80 | low six
// bits, and the trails of ASCII bytes are packed away. SSE2, which cannot pack, stores
// a block for its ASCII prefix and leaves the rest of it to the table.
#include <cstdint>

#include "codecs/charset_kernels.h"
#include "codecs/charset_kernels_steps.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

using charset_steps::Through;

// For each 8-bit mask of bytes above 0x7F, the 16-bit mask of the lead and trail
// lanes to keep of their pairs: every lead, and the trail of each such byte.
struct PairKeepTable {
  uint16_t keep[256];
};
constexpr PairKeepTable MakePairKeep() {
  PairKeepTable t{};
  for (int m = 0; m < 256; ++m) {
    unsigned k = 0;
    for (int lane = 0; lane < 8; ++lane) k |= (1u | (((m >> lane) & 1u) << 1)) << (2 * lane);
    t.keep[m] = static_cast<uint16_t>(k);
  }
  return t;
}
constexpr PairKeepTable kPairKeep = MakePairKeep();

// The pairs' keep mask of the kBytes / 2 input lanes whose high bits are `high`.
inline uint32_t PairKeep(uint32_t high) {
  uint32_t keep = kPairKeep.keep[high & 0xFF];
  if constexpr (kBytes == 32) keep |= static_cast<uint32_t>(kPairKeep.keep[(high >> 8) & 0xFF]) << 16;
  return keep;
}

[[maybe_unused]] int64_t AsciiPrefixBlocks(const Utf8Sequence *sequences, const unsigned char *in,
                                           int32_t n, unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  // kBytes bytes of output space are always there: each input byte of a block has at
  // least one in the bound.
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    StoreBytes(o, v);
    const uint32_t high = Bits(BelowSigned(v, 0));
    if (high == 0) {
      o += kBytes;
      continue;
    }
    const int ascii = __builtin_ctz(high);
    o = Through(sequences, in, i + ascii, i + kBytes, o + ascii);
  }
  return Through(sequences, in, i, n, o) - out;
}

}  // namespace

int64_t CharsetToUtf8Blocks(const Utf8Sequence *sequences, bool c1_is_identity,
                            const unsigned char *in, int32_t n, unsigned char *out) {
  if constexpr (!kHasLookup16) return AsciiPrefixBlocks(sequences, in, n, out);
  unsigned char *o = out;
  int64_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    if (!AnyHighBit(v)) {
      StoreBytes(o, v);
      o += kBytes;
      continue;
    }
    // 0x80..0x9F are the signed bytes below -96.
    if (!c1_is_identity && Any(BelowSigned(v, static_cast<signed char>(0xA0)))) {
      o = Through(sequences, in, i, i + kBytes, o);
      continue;
    }
    const Mask8 above = BelowSigned(v, 0);
    const uint32_t high = Bits(above);
    const Bytes lead = Select(above, Or(SplatBytes(0xC0), ShiftRight<6>(v)), v);
    const Bytes trail = Or(SplatBytes(0x80), And(v, SplatBytes(0x3F)));
    o = StorePacked(ZipLow(lead, trail), PairKeep(high), o);
    o = StorePacked(ZipHigh(lead, trail), PairKeep(high >> (kBytes / 2)), o);
  }
  return Through(sequences, in, i, n, o) - out;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
