// The hex codec's vector blocks, one algorithm for every level. Encoding: each byte's
// two half-bytes become digits (a table lookup where the level has one, '0' + h plus 7
// above 9 on SSE2), and the high and low digits are interleaved in output order.
// Decoding: each character's value by comparisons, the pairs joined in 16-bit lanes.
#include <cstdint>

#include "simd/hex_kernels.h"
#include "simd/vec.h"
#include "simd/vec_hex.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

alignas(16) constexpr unsigned char kDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The digit characters of lanes that hold values below 16.
inline Bytes DigitsOf(Bytes h) {
  if constexpr (kHasLookup16) {
    return Lookup16(LoadTable16(kDigits), h);
  } else {
    const Bytes letters = Keep(AtLeast(h, 10), SplatBytes('A' - '0' - 10));
    return Add(Add(h, SplatBytes('0')), letters);
  }
}

}  // namespace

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
