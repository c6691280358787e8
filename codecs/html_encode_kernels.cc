// The HTML encoder's loop: the level's vector form (html_encode_kernels_vec.cc), and the
// plain loop, which finishes what it leaves and is the whole loop at the plain level.
#include "codecs/html_encode_kernels.h"

#include "codecs/html_encode_steps.h"

namespace qxj {
namespace {

template <class Unit>
int64_t Blocks(SimdLevel level, const Unit *in, int64_t n, unsigned char **out) {
  switch (level) {
    QXJ_VEC_CASES(EncodeHtmlBlocks(in, n, out))
    default: return 0;
  }
}

template <class Unit>
unsigned char *Encode(SimdLevel level, const Unit *in, int64_t n, unsigned char *out) {
  const int64_t i = Blocks(level, in, n, &out);
  return html_steps::EncodeFrom(in, i, n, out);
}

}  // namespace

unsigned char *EncodeHtmlWith(SimdLevel level, const uint16_t *in, int64_t n, unsigned char *out) {
  return Encode(level, in, n, out);
}
unsigned char *EncodeHtmlWith(SimdLevel level, const unsigned char *in, int64_t n,
                              unsigned char *out) {
  return Encode(level, in, n, out);
}
unsigned char *EncodeHtml(const uint16_t *in, int64_t n, unsigned char *out) {
  return Encode(BestSimdLevel(), in, n, out);
}
unsigned char *EncodeHtml(const unsigned char *in, int64_t n, unsigned char *out) {
  return Encode(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
