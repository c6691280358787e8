// The hex codec's vector blocks, one algorithm for every level. Encoding: each byte's
// two half-bytes become digits (simd/vec_hex.h), and the high and low digits are
// interleaved in output order.
// Decoding: each character's value by comparisons, the pairs joined in 16-bit lanes.
#include <cstdint>

#include "simd/hex_kernels.h"
#include "simd/vec.h"
#include "simd/vec_hex.h"

namespace qxj {
namespace QXJ_VEC_NS {
int32_t EncodeHexBlocks(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    const Bytes high = DigitsOf(ShiftRight4(v));
    const Bytes low = DigitsOf(And(v, SplatBytes(0x0F)));
    unsigned char *to = out + 2 * static_cast<int64_t>(i);
    StoreBytes(to, ZipLow(high, low));
    StoreBytes(to + kBytes, ZipHigh(high, low));
  }
  return i;
}

int32_t DecodeHexBlocks(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
  // kBytes pairs at a time; each pair, a little-endian unit, becomes
  // (first << 4) | second in its low byte.
  for (; k - i >= kBytes; i += kBytes) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    const Units a = AsUnits(HexDigitValues(LoadBytes(p)));
    const Units b = AsUnits(HexDigitValues(LoadBytes(p + kBytes)));
    const Units low_byte = SplatUnits(0x00FF);
    StoreBytes(out + i, NarrowUnits(Or(ShiftLeft<4>(And(a, low_byte)), ShiftRight<8>(a)),
                                    Or(ShiftLeft<4>(And(b, low_byte)), ShiftRight<8>(b))));
  }
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
