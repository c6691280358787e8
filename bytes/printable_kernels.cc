// The replacement of non-printable bytes: the plain loop, and the level's vector blocks
// (printable_kernels_vec.cc) ahead of it for whatever is as long as a vector.
#include "bytes/printable_kernels.h"

namespace qxj {
namespace {

void PlainReplace(const unsigned char *in, int64_t n, unsigned char replacement,
                  unsigned char *out) {
  for (int64_t i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    out[i] = (b >= 32 && b <= 127) ? b : replacement;
  }
}

int64_t ReplaceBlocksWith(SimdLevel level, const unsigned char *in, int64_t n,
                          unsigned char replacement, unsigned char *out) {
  switch (level) {
    QXJ_VEC_CASES(ReplaceNonPrintableBlocks(in, n, replacement, out))
    default: return 0;
  }
}

}  // namespace

void ReplaceNonPrintableWith(SimdLevel level, const unsigned char *in, int32_t n,
                             unsigned char replacement, unsigned char *out) {
  const int64_t i = ReplaceBlocksWith(level, in, n, replacement, out);
  PlainReplace(in + i, n - i, replacement, out + i);
}

void ReplaceNonPrintable(const unsigned char *in, int32_t n, unsigned char replacement,
                         unsigned char *out) {
  ReplaceNonPrintableWith(BestSimdLevel(), in, n, replacement, out);
}

}  // namespace qxj
