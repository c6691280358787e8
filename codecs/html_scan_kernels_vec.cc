// The HTML scans' vector blocks, one algorithm for every level: lanes compared with the
// few markup characters, the comparison results turned into one bit a lane.
#include <cstdint>

#include "codecs/html_scan_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

constexpr int kUnits = kBytes / 2;
constexpr uint32_t kAllUnits = (uint32_t{1} << kUnits) - 1;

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

int64_t EncodeHtmlUnitBlocks(const uint16_t *u, int64_t count, char **at, HtmlUnitEscape escape) {
  const Units quote = SplatUnits('"'), amp = SplatUnits('&'), apostrophe = SplatUnits('\'');
  const Units lt = SplatUnits('<'), gt = SplatUnits('>');
  char *p = *at;
  int64_t i = 0;
  for (; count - i >= kUnits; i += kUnits) {
    const Units v = LoadUnits(u + i);
    const uint32_t plain =
        Bits(AndNot(Below(v, 0x80), Markup(v, quote, amp, apostrophe, lt, gt)));
    if (plain == kAllUnits) {
      StoreLowBytes(reinterpret_cast<unsigned char *>(p), v);
      p += kUnits;
      continue;
    }
    for (int k = 0; k < kUnits; ++k) {
      const uint16_t unit = u[i + k];
      if ((plain >> k) & 1u) {
        *p++ = static_cast<char>(unit);
      } else {
        p = escape(unit, p);
      }
    }
  }
  *at = p;
  return i;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
