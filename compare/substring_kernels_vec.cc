// The substring count's vector blocks, one algorithm for every level: two vectors of
// window starts a turn are compared with the needle's first and last byte, and only a
// turn with a start that fits both goes to the candidates' check.
#include <cstdint>

#include "compare/substring_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

int64_t CountOccurrencesBlocks(SubstringSearch *q) {
  const unsigned char *s = q->s;
  const int64_t m = q->m;
  const Bytes first = SplatBytes(q->x[0]);
  const Bytes lastb = SplatBytes(q->x[m - 1]);
  const int64_t last = q->n - m;  // the last window start
  int64_t p = 0;
  for (; last - p >= 2 * kBytes - 1; p += 2 * kBytes) {
    const Mask8 c0 = And(Eq(LoadBytes(s + p), first), Eq(LoadBytes(s + p + m - 1), lastb));
    const Mask8 c1 = And(Eq(LoadBytes(s + p + kBytes), first),
                         Eq(LoadBytes(s + p + kBytes + m - 1), lastb));
    if (!Any(Or(c0, c1))) continue;
    const uint64_t mask = Bits(c0) | (static_cast<uint64_t>(Bits(c1)) << kBytes);
    if (TakeSubstringCandidates(q, p, mask)) {
      p += 2 * kBytes;
      break;
    }
  }
  return p;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
