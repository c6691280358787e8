// The HTML scans' vector blocks, one algorithm for every level: lanes compared with the
// few markup characters or with '&', the comparison results turned into one bit a lane.
#include <cstdint>

#include "codecs/html_scan_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

template <class V>
auto Markup(V v, V quote, V amp, V apostrophe, V lt, V gt) {
  return Or(Or(Or(Eq(v, quote), Eq(v, amp)), Or(Eq(v, apostrophe), Eq(v, lt))), Eq(v, gt));
}

}  // namespace

int32_t HtmlReadyBlocks(const unsigned char *in, int32_t n) {
  const Bytes quote = SplatBytes('"'), amp = SplatBytes('&'), apostrophe = SplatBytes('\'');
  const Bytes lt = SplatBytes('<'), gt = SplatBytes('>');
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    // 0x00 and 0x80..0xFF are the signed bytes below 1.
    const Mask8 bad = Or(BelowSigned(v, 1), Markup(v, quote, amp, apostrophe, lt, gt));
    if (Any(bad)) return i + __builtin_ctz(Bits(bad));
  }
  return i;
}

// 64 elements make a word, built in a register and stored whole: kBytes bits a block,
// units compared in two vectors and their masks narrowed to one.
int32_t AmpersandBlocks(const unsigned char *in, int32_t n, uint64_t *bits) {
  const Bytes amp = SplatBytes('&');
  int32_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t word = 0;
    for (int k = 0; k < 64; k += kBytes)
      word |= static_cast<uint64_t>(Bits(Eq(LoadBytes(in + i + k), amp))) << k;
    bits[i / 64] = word;
  }
  return i;
}

int32_t AmpersandBlocks(const uint16_t *in, int32_t n, uint64_t *bits) {
  constexpr int kUnits = kBytes / 2;
  const Units amp = SplatUnits('&');
  int32_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t word = 0;
    for (int k = 0; k < 64; k += kBytes) {
      const Mask8 m =
          NarrowMasks(Eq(LoadUnits(in + i + k), amp), Eq(LoadUnits(in + i + k + kUnits), amp));
      word |= static_cast<uint64_t>(Bits(m)) << k;
    }
    bits[i / 64] = word;
  }
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
