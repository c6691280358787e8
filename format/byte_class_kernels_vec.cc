// The block masks' vector form, one algorithm for every level: each vector of the
// block compared with the few characters of a class, its lanes' bits shifted into place.
#include <cstdint>

#include "format/byte_class_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

uint64_t TagBracketMask64(const unsigned char *s) {
  const Bytes lt = SplatBytes('<'), gt = SplatBytes('>');
  uint64_t mask = 0;
  for (int k = 0; k < 64; k += kBytes) {
    const Bytes v = LoadBytes(s + k);
    mask |= static_cast<uint64_t>(Bits(Or(Eq(v, lt), Eq(v, gt)))) << k;
  }
  return mask;
}

SqlBlockMasks ClassifySqlBlock64(const unsigned char *s) {
  SqlBlockMasks m{0, 0, 0};
  for (int k = 0; k < 64; k += kBytes) {
    const Bytes v = LoadBytes(s + k);
    // 0x00..0x20 and 0x80..0xFF are the signed bytes below 0x21.
    const Mask8 d = Or(Or(BelowSigned(v, 0x21), Or(Eq(v, SplatBytes('(')), Eq(v, SplatBytes(')')))),
                       Or(Eq(v, SplatBytes(',')), Eq(v, SplatBytes(';'))));
    const Mask8 q = Or(Eq(v, SplatBytes('\'')), Eq(v, SplatBytes('"')));
    const Bytes folded = Or(v, SplatBytes(0x20));
    const Mask8 l = Or(Eq(folded, SplatBytes('t')), Eq(folded, SplatBytes('f')));
    m.delimiters |= static_cast<uint64_t>(Bits(d)) << k;
    m.quotes |= static_cast<uint64_t>(Bits(q)) << k;
    m.letters |= static_cast<uint64_t>(Bits(l)) << k;
  }
  return m;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
