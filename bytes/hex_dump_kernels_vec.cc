// The hex dump's lines with byte shuffles, one algorithm for SSSE3 (which serves AVX2)
// and NEON. With a spacer, a block of 16 bytes becomes its 32 digits in output order,
// shuffled with the spacer into 48 bytes; without one, the hex encoding's blocks.
#include <cstdint>

#include "bytes/hex_dump_kernels.h"
#include "bytes/hex_dump_steps.h"
#include "simd/hex_kernels.h"
#include "simd/vec.h"
#include "simd/vec_hex.h"

namespace qxj {
namespace QXJ_VEC_NS {

#if defined(QXJ_VEC_BLOCK16)
namespace {

// Where each of a block's 48 output bytes comes from, for the three 16-byte pieces:
// digits d0..d31 (the two of each byte, in output order) and the spacer s, in the
// pieces' sources: s d0..d14 for the first, d11..d15 s d16..d25 for the second,
// d20..d31 s s s s for the third.
constexpr unsigned char kSp0 = 0, kSp1 = 5, kSp2 = 12;
alignas(16) constexpr unsigned char kSpacedControls[3][16] = {
    {1, 2, kSp0, 3, 4, kSp0, 5, 6, kSp0, 7, 8, kSp0, 9, 10, kSp0, 11},
    {0, kSp1, 1, 2, kSp1, 3, 4, kSp1, 6, 7, kSp1, 8, 9, kSp1, 10, 11},
    {kSp2, 2, 3, kSp2, 4, 5, kSp2, 6, 7, kSp2, 8, 9, kSp2, 10, 11, kSp2}};

// The digits and spacers of 16 bytes, 48 bytes at out.
inline void StoreSpacedBlock(const unsigned char *in, Bytes spacer, unsigned char *out) {
  const Bytes v = LoadBytes(in);
  const Bytes high = DigitsOf(ShiftRight4(v));
  const Bytes low = DigitsOf(And(v, SplatBytes(0x0F)));
  const Bytes first = ZipLow(high, low), second = ZipHigh(high, low);
  StoreBytes(out, Shuffle(Prev<1>(first, spacer), LoadBytes(kSpacedControls[0])));
  StoreBytes(out + 16, Shuffle(Prev<5>(Prev<1>(second, spacer), first),
                               LoadBytes(kSpacedControls[1])));
  StoreBytes(out + 32, Shuffle(Prev<12>(spacer, second), LoadBytes(kSpacedControls[2])));
}

}  // namespace

unsigned char *WriteHexLineBlocks(const HexLineLayout &layout, const unsigned char *in,
                                  int64_t lines, unsigned char *out) {
  if (!layout.spaced) {
    return WriteHexLinesBy(layout, in, lines, out, [](const unsigned char *bytes, int32_t n,
                                                      unsigned char *to) {
      return EncodeHexBlocks(bytes, n, to);
    });
  }
  const Bytes spacer = SplatBytes(layout.spacer);
  return WriteHexLinesBy(layout, in, lines, out, [spacer](const unsigned char *bytes, int32_t n,
                                                          unsigned char *to) {
    int32_t i = 0;
    for (; n - i >= 16; i += 16) StoreSpacedBlock(bytes + i, spacer, to + 3 * static_cast<int64_t>(i));
    return i;
  });
}
#endif

}  // namespace QXJ_VEC_NS
}  // namespace qxj
