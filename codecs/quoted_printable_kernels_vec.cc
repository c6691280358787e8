// The quoted-printable runs' vector blocks, one algorithm for every level: a block's
// bytes tested at once, and the run ends at the first that does not belong to it.
#include <cstdint>

#include "codecs/quoted_printable_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

constexpr uint32_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;

int32_t LiteralRunBlocks(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    // Signed, bytes from 0x80 up are below 33.
    const Mask8 literal =
        AndNot(And(AboveSigned(v, 32), BelowSigned(v, 127)), Eq(v, SplatBytes('=')));
    const uint32_t others = ~Bits(literal) & kAllLanes;
    if (others != 0) return i + __builtin_ctz(others);
  }
  return i;
}

int32_t CopiedRunBlocks(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    const Mask8 stop =
        Or(Eq(v, SplatBytes('=')), Or(Eq(v, SplatBytes('\r')), Eq(v, SplatBytes('\n'))));
    if (Any(stop)) return i + __builtin_ctz(Bits(stop));
  }
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
