// The ASCII test's vector form, one algorithm for every level: the bytes of four
// vectors at a time are or-ed into one, whose high bits are tested once per four, then
// single vectors up to the last whole one. It follows no published algorithm; it is
// the plain or-reduction, a vector wide.
#include <cstdint>

#include "simd/ascii_bytes.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

bool AsciiBlocks(const unsigned char *in, int32_t n, int32_t *done) {
  int64_t i = 0;
  Bytes all = SplatBytes(0);
  for (; n - i >= 4 * kBytes; i += 4 * kBytes) {
    const Bytes a = Or(LoadBytes(in + i), LoadBytes(in + i + kBytes));
    const Bytes b = Or(LoadBytes(in + i + 2 * kBytes), LoadBytes(in + i + 3 * kBytes));
    all = Or(all, Or(a, b));
    if (AnyHighBit(all)) return false;
  }
  for (; n - i >= kBytes; i += kBytes) all = Or(all, LoadBytes(in + i));
  *done = static_cast<int32_t>(i);
  return !AnyHighBit(all);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
