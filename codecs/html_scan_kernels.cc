// The HTML scans: plain loops, and the level's vector blocks (html_scan_kernels_vec.cc)
// ahead of them.
#include "codecs/html_scan_kernels.h"

namespace qxj {
namespace {

bool IsMarkup(unsigned c) { return c == '"' || c == '&' || c == '\'' || c == '<' || c == '>'; }

int32_t HtmlReadyBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(HtmlReadyBlocks(in, n))
    default: return 0;
  }
}

int64_t EncodeHtmlUnitBlocksWith(SimdLevel level, const uint16_t *u, int64_t count, char **p,
                                 HtmlUnitEscape escape) {
  switch (level) {
    QXJ_VEC_CASES(EncodeHtmlUnitBlocks(u, count, p, escape))
    default: return 0;
  }
}

}  // namespace

int32_t HtmlReadyLengthWith(SimdLevel level, const unsigned char *in, int32_t n) {
  int32_t i = HtmlReadyBlocksWith(level, in, n);
  while (i < n && in[i] != 0 && in[i] < 0x80 && !IsMarkup(in[i])) ++i;
  return i;
}

char *EncodeHtmlUnitsWith(SimdLevel level, const uint16_t *u, int64_t count, char *p,
                          HtmlUnitEscape escape) {
  for (int64_t i = EncodeHtmlUnitBlocksWith(level, u, count, &p, escape); i < count; ++i) {
    const uint16_t unit = u[i];
    if (unit < 0x80 && !IsMarkup(unit)) {
      *p++ = static_cast<char>(unit);
    } else {
      p = escape(unit, p);
    }
  }
  return p;
}

int32_t HtmlReadyLength(const unsigned char *in, int32_t n) {
  return HtmlReadyLengthWith(BestSimdLevel(), in, n);
}

char *EncodeHtmlUnits(const uint16_t *u, int64_t count, char *p, HtmlUnitEscape escape) {
  return EncodeHtmlUnitsWith(BestSimdLevel(), u, count, p, escape);
}

}  // namespace qxj
