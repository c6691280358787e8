// MySQL unescape loops. The plain loop is the rule, with a 256-entry table for the byte
// after a backslash; the vector blocks (mysql_unescape_kernels_vec.cc, one algorithm
// for every level) go ahead of it, and a lane an escape consumed in the next block is
// dropped there (carry).
#include "codecs/mysql_unescape_kernels.h"

#include "codecs/mysql_unescape_steps.h"

namespace qxj {
namespace {

using mysql_steps::UnescapeOne;

// Unescapes from in[i] on to the end of the input.
int32_t UnescapeTail(const unsigned char *in, int32_t n, int32_t i, unsigned char *p,
                     unsigned char *out) {
  while (i < n) {
    if (in[i] != '\\') {
      *p++ = in[i++];
    } else if (i + 1 == n) {  // a trailing backslash stays
      *p++ = '\\';
      ++i;
    } else {
      p = UnescapeOne(in[i + 1], p);
      i += 2;
    }
  }
  return static_cast<int32_t>(p - out);
}

int32_t UnescapeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n,
                           unsigned char **p) {
  switch (level) {
    QXJ_VEC_CASES(UnescapeMySQLBlocks(in, n, p))
    default: return 0;
  }
}

}  // namespace

int32_t UnescapeMySQLWith(SimdLevel level, const unsigned char *in, int32_t n,
                          unsigned char *out) {
  unsigned char *p = out;
  const int32_t i = UnescapeBlocksWith(level, in, n, &p);
  return UnescapeTail(in, n, i, p, out);
}

int32_t UnescapeMySQL(const unsigned char *in, int32_t n, unsigned char *out) {
  return UnescapeMySQLWith(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
