// The plain loop ors every byte into one and tests its high bit at the end; the
// vector blocks (ascii_bytes_vec.cc) leave it the last bytes short of a vector.
#include "simd/ascii_bytes.h"

namespace qxj {
namespace {

bool AsciiTail(const unsigned char *in, int32_t n, int32_t i) {
  unsigned all = 0;
  for (; i < n; ++i) all |= in[i];
  return all < 0x80;
}

bool AsciiFrom(SimdLevel level, const unsigned char *in, int32_t n, int32_t *done) {
  switch (level) {
    QXJ_VEC_CASES(AsciiBlocks(in, n, done))
    default: return true;
  }
}

}  // namespace

bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n) {
  int32_t done = 0;
  return AsciiFrom(level, in, n, &done) && AsciiTail(in, n, done);
}

bool IsAsciiBytes(const unsigned char *in, int32_t n) {
  return IsAsciiBytesWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
