// The quoted-printable loops: byte by byte here, in vector blocks in
// quoted_printable_kernels_vec.cc (one algorithm for every level). The decoder takes
// the vector blocks as far as they go and decodes what they leave one item at a time (a
// soft break padded with white space; at SSE2 every block with an escape or a line
// break). The encoder writes each byte's text from the byte and the one after it (white
// space is escaped only before a line break), so that it can stop and go on anywhere
// with no more state than the column.
#include "codecs/quoted_printable_kernels.h"

#include "codecs/quoted_printable_kernels_steps.h"
#include "simd/hex_digits.h"

namespace qxj {
namespace {

using qp_steps::CR;
using qp_steps::DecodeItem;
using qp_steps::IsLineBreak;
using qp_steps::IsWhiteSpace;
using qp_steps::LF;

inline bool IsLiteral(unsigned char c) { return c >= 33 && c <= 126 && c != '='; }

int64_t DecodeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                         unsigned char **at) {
  switch (level) {
    QXJ_VEC_CASES(DecodeQPBlocks(in, n, i, at))
    default: return i;
  }
}

int64_t EncodePlain(const unsigned char *in, int32_t n, int64_t i, int32_t line_length,
                    int64_t *column, unsigned char **at, const unsigned char *end) {
  unsigned char *p = *at;
  int64_t col = *column;
  // An item takes at most 6 bytes: a soft break and an escape.
  while (i < n && end - p >= 6) {
    const unsigned char c = in[i++];
    if (IsLineBreak(c)) {
      // CR LF and LF CR are one line break; CR CR and LF LF are two.
      if (i < n && in[i] == (c == CR ? LF : CR)) ++i;
      *p++ = CR;
      *p++ = LF;
      col = 0;
      continue;
    }
    // White space at the end of a line would be lost in transit.
    const bool as_itself = IsLiteral(c) || (IsWhiteSpace(c) && !(i < n && IsLineBreak(in[i])));
    const int width = as_itself ? 1 : 3;
    if (col + width >= static_cast<int64_t>(line_length) - 1) {
      *p++ = '=';
      *p++ = CR;
      *p++ = LF;
      col = 0;
    }
    if (as_itself) {
      *p++ = c;
    } else {
      *p++ = '=';
      *p++ = static_cast<unsigned char>(kHexDigits[c >> 4]);
      *p++ = static_cast<unsigned char>(kHexDigits[c & 15]);
    }
    col += width;
  }
  *at = p;
  *column = col;
  return i;
}

int64_t EncodeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                         int32_t line_length, int64_t *column, unsigned char **at,
                         const unsigned char *end) {
  switch (level) {
    QXJ_VEC_CASES(EncodeQPBlocks(in, n, i, line_length, column, at, end))
    default: return -1;
  }
}

}  // namespace

int32_t DecodeQPWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int64_t i = 0;
  // The blocks stop before a padded soft break, which one item then takes, or near the
  // end, which the items finish.
  constexpr int64_t kTail = 64;
  while (i < n) {
    i = DecodeBlocksWith(level, in, n, i, &p);
    const int64_t until = level == SimdLevel::kPlain || n - i <= kTail ? n : i + 1;
    while (i < until) i = DecodeItem(in, n, i, &p);
  }
  return static_cast<int32_t>(p - out);
}

int64_t EncodeQPWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                     int32_t line_length, int64_t *column, unsigned char **at,
                     const unsigned char *end) {
  const int64_t stop = EncodeBlocksWith(level, in, n, i, line_length, column, at, end);
  if (stop >= 0) return stop;
  return EncodePlain(in, n, i, line_length, column, at, end);
}

}  // namespace qxj
