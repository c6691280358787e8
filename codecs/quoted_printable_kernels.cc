// Quoted-printable codec pieces. Literal and copied runs: the plain loops test byte by
// byte; the vector blocks (quoted_printable_kernels_vec.cc, one algorithm for every
// level) test a block at a time and stop at the first that holds another byte. Blocks:
// the plain loop writes byte by byte while the text fits; the vector step (the same
// file, for the levels of 16 lanes with byte shuffles) finds the widths of sixteen
// bytes at once.
#include "codecs/quoted_printable_kernels.h"

#include "simd/hex_digits.h"

namespace qxj {
namespace {

inline bool IsLiteral(unsigned char c) { return c >= 33 && c <= 126 && c != '='; }
inline bool IsWhiteSpace(unsigned char c) { return c == '\t' || c == ' '; }
inline bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

inline bool IsCopied(unsigned char c) { return c != '=' && !IsLineBreak(c); }

int32_t CopiedFrom(const unsigned char *in, int32_t n, int32_t i) {
  while (i < n && IsCopied(in[i])) ++i;
  return i;
}

// Whether white space that ends a run must be left to the encoder: when a line break
// follows it, it is escaped rather than written as itself.
inline bool LineBreakAfter(const unsigned char *in, int32_t taken, int next) {
  const int after = taken < 16 ? in[taken] : next;
  return after == '\r' || after == '\n';
}

int32_t EncodeBlockPlain(const unsigned char *in, int next, int32_t budget, unsigned char *out,
                         int32_t *written) {
  int32_t taken = 0;
  int32_t length = 0;
  for (; taken < 16; ++taken) {
    const unsigned char c = in[taken];
    if (IsLineBreak(c)) break;
    const bool as_itself = IsLiteral(c) || IsWhiteSpace(c);
    const int32_t width = as_itself ? 1 : 3;
    if (length + width > budget) break;
    if (as_itself) {
      out[length] = c;
    } else {
      out[length] = '=';
      out[length + 1] = static_cast<unsigned char>(kHexDigits[c >> 4]);
      out[length + 2] = static_cast<unsigned char>(kHexDigits[c & 15]);
    }
    length += width;
  }
  if (taken > 0 && IsWhiteSpace(in[taken - 1]) && LineBreakAfter(in, taken, next)) {
    --taken;
    --length;
  }
  *written = length;
  return taken;
}

int32_t RunFrom(const unsigned char *in, int32_t n, int32_t i) {
  while (i < n && IsLiteral(in[i])) ++i;
  return i;
}

int32_t LiteralBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(LiteralRunBlocks(in, n))
    default: return 0;
  }
}

int32_t CopiedBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(CopiedRunBlocks(in, n))
    default: return 0;
  }
}

}  // namespace

int32_t LiteralRunWith(SimdLevel level, const unsigned char *in, int32_t n) {
  return RunFrom(in, n, LiteralBlocksWith(level, in, n));
}

bool EncodeBlockIsFast(SimdLevel level) { return HasBlock16Form(level); }

EncodeBlockStep EncodeBlockFor(SimdLevel level) {
  switch (level) {
    QXJ_VEC_BLOCK16_CASES(EncodeQPBlock)
    default: return EncodeBlockPlain;
  }
}

int32_t EncodeBlockWith(SimdLevel level, const unsigned char *in, int next, int32_t budget,
                        unsigned char *out, int32_t *written) {
  return EncodeBlockFor(level)(in, next, budget, out, written);
}

int32_t CopiedRunWith(SimdLevel level, const unsigned char *in, int32_t n) {
  return CopiedFrom(in, n, CopiedBlocksWith(level, in, n));
}

int32_t CopiedRun(const unsigned char *in, int32_t n) {
  return CopiedRunWith(BestSimdLevel(), in, n);
}

int32_t LiteralRun(const unsigned char *in, int32_t n) {
  return LiteralRunWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
