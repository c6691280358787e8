// Hex loops. The plain loops are the rule through 256-entry tables; the vector blocks
// (hex_kernels_vec.cc, one algorithm for every level) leave the last bytes to them.
#include "simd/hex_kernels.h"

#include <cstring>

#include "simd/hex_digits.h"

namespace qxj {
namespace {

// Encodes in[i..n) to out + 2i.
void EncodeTail(const unsigned char *in, int32_t n, int32_t i, unsigned char *out) {
  for (; i < n; ++i) std::memcpy(out + 2 * static_cast<int64_t>(i), kHexDigitPairs[in[i]].c, 2);
}

// Decodes pairs i..k into out + i.
void DecodeTail(const unsigned char *in, int32_t k, int32_t i, unsigned char *out) {
  for (; i < k; ++i) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    out[i] = static_cast<unsigned char>((kHexDigitValues[p[0]] << 4) | kHexDigitValues[p[1]]);
  }
}

int32_t DecodeHexBlocksWith(SimdLevel level, const unsigned char *in, int32_t k,
                            unsigned char *out) {
  switch (level) {
    QXJ_VEC_CASES(DecodeHexBlocks(in, k, out))
    default: return 0;
  }
}

int32_t EncodeHexBlocksWith(SimdLevel level, const unsigned char *in, int32_t n,
                            unsigned char *out) {
  switch (level) {
    QXJ_VEC_CASES(EncodeHexBlocks(in, n, out))
    default: return 0;
  }
}

}  // namespace

void EncodeHexWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
  EncodeTail(in, n, EncodeHexBlocksWith(level, in, n, out), out);
}

void DecodeHexWith(SimdLevel level, const unsigned char *in, int32_t k, unsigned char *out) {
  DecodeTail(in, k, DecodeHexBlocksWith(level, in, k, out), out);
}

void EncodeHex(const unsigned char *in, int32_t n, unsigned char *out) {
  EncodeHexWith(BestSimdLevel(), in, n, out);
}

void DecodeHex(const unsigned char *in, int32_t k, unsigned char *out) {
  DecodeHexWith(BestSimdLevel(), in, k, out);
}

}  // namespace qxj
