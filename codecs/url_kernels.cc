// URL codec loops. The plain loops are the rule, through 256-entry tables: an encoder
// entry is the byte's text padded to four bytes and written with one store, the
// padding landing where the next text goes or in the ten spare bytes. The vector
// blocks (url_kernels_vec.cc, one algorithm for every level) go ahead of them; what a
// level of 32 lanes leaves is taken on in 16 lanes first.
#include "codecs/url_kernels.h"

#include "codecs/url_steps.h"

namespace qxj {
namespace {

using url_steps::EncodeOne;
using url_steps::EscapeTable;

// Encodes from in[i] on to the end of the input.
int32_t EncodeTail(const unsigned char *in, int32_t n, int64_t i, const EscapeTable &table,
                   unsigned char *p, unsigned char *out) {
  for (; i < n; ++i) p = EncodeOne(in[i], table, p);
  return static_cast<int32_t>(p - out);
}

// Decodes from in[i] on to the end of the input. The position is 64-bit: an escape
// cut short by the end steps it up to n + 2, past the 32-bit range for the longest
// inputs.
int32_t DecodeTail(const unsigned char *in, int32_t n, int64_t i, bool plus_as_space,
                   unsigned char *p, unsigned char *out) {
  const url_steps::ByteTable &plain = url_steps::kPlainBytes[plus_as_space ? 1 : 0];
  while (i < n) {
    if (in[i] == '%') {
      // A digit past the end of the input counts as 0.
      const unsigned hi = i + 1 < n ? kHexDigitValues[in[i + 1]] : 0;
      const unsigned lo = i + 2 < n ? kHexDigitValues[in[i + 2]] : 0;
      *p++ = static_cast<unsigned char>((hi << 4) | lo);
      i += 3;
    } else {
      *p++ = plain.of[in[i++]];
    }
  }
  return static_cast<int32_t>(p - out);
}

int64_t EncodeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                         int32_t options, unsigned char **p) {
  switch (level) {
    QXJ_VEC_CASES(EncodeURLBlocks(in, n, i, options, p))
    default: return i;
  }
}

int64_t DecodeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                         bool plus_as_space, unsigned char **p) {
  switch (level) {
    QXJ_VEC_CASES(DecodeURLBlocks(in, n, i, plus_as_space, p))
    default: return i;
  }
}

}  // namespace

int32_t EncodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, int32_t options,
                      unsigned char *out) {
  unsigned char *p = out;
  const int64_t i = BlocksThenSixteenLanes(level, n, [&](SimdLevel at, int64_t from) {
    return EncodeBlocksWith(at, in, n, from, options, &p);
  });
  return EncodeTail(in, n, i, url_steps::kEscapes[options & 3], p, out);
}

int32_t DecodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, bool plus_as_space,
                      unsigned char *out) {
  unsigned char *p = out;
  const int64_t i = BlocksThenSixteenLanes(level, n, [&](SimdLevel at, int64_t from) {
    return DecodeBlocksWith(at, in, n, from, plus_as_space, &p);
  });
  return DecodeTail(in, n, i, plus_as_space, p, out);
}

int32_t EncodeURL(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  return EncodeURLWith(BestSimdLevel(), in, n, options, out);
}

int32_t DecodeURL(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  return DecodeURLWith(BestSimdLevel(), in, n, plus_as_space, out);
}

}  // namespace qxj
