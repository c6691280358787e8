// The printable replacement's vector blocks, one algorithm for every level: the
// printable range 32..127 is, read as signed bytes, exactly the values above 31 (bytes
// 128..255 are negative), so one signed comparison picks the lanes to replace. Two
// vectors a turn.
#include <cstdint>

#include "bytes/printable_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

inline Bytes Replace(Bytes x, Bytes r) { return Select(BelowSigned(x, 32), r, x); }

}  // namespace

int64_t ReplaceNonPrintableBlocks(const unsigned char *in, int64_t n, unsigned char replacement,
                                  unsigned char *out) {
  const Bytes r = SplatBytes(replacement);
  int64_t i = 0;
  for (; n - i >= 2 * kBytes; i += 2 * kBytes) {
    const Bytes x0 = LoadBytes(in + i);
    const Bytes x1 = LoadBytes(in + i + kBytes);
    StoreBytes(out + i, Replace(x0, r));
    StoreBytes(out + i + kBytes, Replace(x1, r));
  }
  if (n - i >= kBytes) {
    StoreBytes(out + i, Replace(LoadBytes(in + i), r));
    i += kBytes;
  }
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
