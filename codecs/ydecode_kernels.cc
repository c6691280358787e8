// yEnc decoding loops. The plain loop is the rule itself. The vector blocks
// (ydecode_kernels_vec.cc, one algorithm for every level) decode a whole block at once;
// an escaped byte that lies in the next block is dropped there (carry), so only the
// plain loop ever sees a "=" whose byte is missing. What a level of 32 lanes leaves is
// taken on in 16 lanes first.
#include "codecs/ydecode_kernels.h"

namespace qxj {
namespace {

constexpr unsigned char kShift = 42;
constexpr unsigned char kEscape = '=';
// The byte after "=" loses 64 besides the usual 42.
constexpr unsigned char kEscapedShift = 64 + kShift;

// Decodes from in[i] on to the end of the input. Positions are 64-bit: a final "="
// steps them to n + 1, past the 32-bit range for the longest inputs.
int32_t DecodeTail(const unsigned char *in, int32_t n, int64_t i, unsigned char *p,
                   unsigned char *out) {
  while (i < n) {
    if (in[i] != kEscape) {
      *p++ = static_cast<unsigned char>(in[i] - kShift);
      i += 1;
    } else {
      // A final "=" has nothing after it: decode it as if a zero byte followed.
      const unsigned char escaped = i + 1 < n ? in[i + 1] : 0;
      *p++ = static_cast<unsigned char>(escaped - kEscapedShift);
      i += 2;
    }
  }
  return static_cast<int32_t>(p - out);
}

int64_t DecodeBlocksWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                         unsigned char **p) {
  switch (level) {
    QXJ_VEC_CASES(DecodeYEncBlocks(in, n, i, p))
    default: return i;
  }
}

}  // namespace

int32_t DecodeYEncWith(SimdLevel level, const unsigned char *in, int32_t n,
                       unsigned char *out) {
  unsigned char *p = out;
  // What AVX2's blocks of 32 leave, up to 32 bytes, is mostly a block of 16.
  const int64_t i = BlocksThenSixteenLanes(level, n, [&](SimdLevel at, int64_t from) {
    return DecodeBlocksWith(at, in, n, from, &p);
  });
  return DecodeTail(in, n, i, p, out);
}

int32_t DecodeYEnc(const unsigned char *in, int32_t n, unsigned char *out) {
  return DecodeYEncWith(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
