// The HTML scan: the plain loop, and the level's vector blocks (html_scan_kernels_vec.cc)
// ahead of it.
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

}  // namespace

int32_t HtmlReadyLengthWith(SimdLevel level, const unsigned char *in, int32_t n) {
  int32_t i = HtmlReadyBlocksWith(level, in, n);
  while (i < n && in[i] != 0 && in[i] < 0x80 && !IsMarkup(in[i])) ++i;
  return i;
}

int32_t HtmlReadyLength(const unsigned char *in, int32_t n) {
  return HtmlReadyLengthWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
