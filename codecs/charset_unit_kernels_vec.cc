// The charset unit loops' vector blocks, one algorithm for every level. Units below
// U+0100 (outside U+0080..U+009F unless the charset keeps those) are their own byte: a
// block of only such units is narrowed; any other block goes a unit at a time through
// the index. Bytes widen to units, and only lanes 0x80..0x9F are looked up again.
#include <cstdint>

#include "codecs/charset_unit_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

constexpr int kUnits = kBytes / 2;
constexpr uint32_t kAllUnits = (uint32_t{1} << kUnits) - 1;

template <bool kC1Kept>
int32_t NarrowBlocks(const uint8_t *index, const uint16_t *units, int32_t n, unsigned char *out,
                     int32_t *written) {
  int32_t w = 0;
  int32_t i = 0;
  for (; n - i >= kUnits; i += kUnits) {
    const Units v = LoadUnits(units + i);
    Mask16 own = Below(v, 0x100);
    if constexpr (!kC1Kept) own = AndNot(own, Eq(And(v, SplatUnits(0xFFE0)), SplatUnits(0x0080)));
    if (Bits(own) == kAllUnits) {
      StoreLowBytes(out + w, v);
      w += kUnits;
      continue;
    }
    for (int k = 0; k < kUnits; ++k) {
      const uint16_t u = units[i + k];
      const uint8_t b = index[u];
      if (b != 0 || u == 0) out[w++] = b;
    }
  }
  *written = w;
  return i;
}

}  // namespace

int32_t UnitsToCharsetBlocks(const uint8_t *index, bool c1_kept, const uint16_t *units,
                             int32_t n, unsigned char *out, int32_t *written) {
  return c1_kept ? NarrowBlocks<true>(index, units, n, out, written)
                 : NarrowBlocks<false>(index, units, n, out, written);
}

int32_t WidenThroughTableBlocks(const uint16_t *table, bool c1_identity,
                                const unsigned char *bytes, int32_t n, uint16_t *units) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(bytes + i);
    StoreUnits(units + i, WidenLow(v));
    StoreUnits(units + i + kUnits, WidenHigh(v));
    if (c1_identity) continue;
    for (uint32_t c1 = Bits(And(AtLeast(v, 0x80), Below(v, 0xA0))); c1 != 0; c1 &= c1 - 1) {
      const int k = __builtin_ctz(c1);
      units[i + k] = table[bytes[i + k]];
    }
  }
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
