// The quoted-printable runs' vector blocks, one algorithm for every level: a block's
// bytes tested at once, and the run ends at the first that does not belong to it. And
// the encoder's block step, for the levels of 16 lanes with byte shuffles: the widths
// (1 or 3) of sixteen bytes, their running sums by shifted adds and so how many fit,
// and each group of four bytes written with one byte shuffle from their own bytes,
// their digits and "=" (simd/vec_escape_groups.h).
#include <cstdint>

#include "codecs/quoted_printable_kernels.h"
#include "simd/vec.h"
#include "simd/vec_escape_groups.h"

namespace qxj {
namespace QXJ_VEC_NS {

constexpr uint32_t kAllLanes = kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu;

int32_t LiteralRunBlocks(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    // Signed, bytes from 0x80 up are below 33.
    const Mask8 literal =
        AndNot(And(AboveSigned(v, 32), BelowSigned(v, 127)), Eq(v, SplatBytes('=')));
    const uint32_t others = ~Bits(literal) & kAllLanes;
    if (others != 0) return i + __builtin_ctz(others);
  }
  return i;
}

int32_t CopiedRunBlocks(const unsigned char *in, int32_t n) {
  int32_t i = 0;
  for (; n - i >= kBytes; i += kBytes) {
    const Bytes v = LoadBytes(in + i);
    const Mask8 stop =
        Or(Eq(v, SplatBytes('=')), Or(Eq(v, SplatBytes('\r')), Eq(v, SplatBytes('\n'))));
    if (Any(stop)) return i + __builtin_ctz(Bits(stop));
  }
  return i;
}

#if defined(QXJ_VEC_BLOCK16)
int32_t EncodeQPBlock(const unsigned char *in, int next, int32_t budget, unsigned char *out,
                      int32_t *written) {
  const Bytes v = LoadBytes(in);
  const Mask8 line_break = Or(Eq(v, SplatBytes('\r')), Eq(v, SplatBytes('\n')));
  const Mask8 white = Or(Eq(v, SplatBytes('\t')), Eq(v, SplatBytes(' ')));
  // Signed, bytes from 0x80 up are below 33.
  const Mask8 literal =
      AndNot(And(AboveSigned(v, 32), BelowSigned(v, 127)), Eq(v, SplatBytes('=')));
  const Mask8 as_itself = Or(literal, white);
  // Widths 1 and 3, and their running sums (at most 48).
  const Bytes zero = SplatBytes(0);
  Bytes sums = Sub(SplatBytes(3), Keep(as_itself, SplatBytes(2)));
  sums = Add(sums, Prev<1>(sums, zero));
  sums = Add(sums, Prev<2>(sums, zero));
  sums = Add(sums, Prev<4>(sums, zero));
  sums = Add(sums, Prev<8>(sums, zero));
  const int32_t limit = budget < 0 ? 0 : budget < 64 ? budget : 64;
  const uint32_t fits = Bits(BelowSigned(sums, static_cast<signed char>(limit + 1)));
  const uint32_t breaks = Bits(line_break) | 0x10000;
  const uint32_t before_break = (1u << __builtin_ctz(breaks)) - 1;
  // Both masks are prefixes (the sums grow), so their common bits count what fits.
  int32_t taken = CountBits(fits & before_break);
  if (taken > 0 && ((Bits(white) >> (taken - 1)) & 1)) {
    // White space before a line break is left to the encoder, which escapes it.
    const int after = taken < 16 ? in[taken] : next;
    if (after == '\r' || after == '\n') --taken;
  }
  if (taken == 0) {
    *written = 0;
    return 0;
  }
  const uint32_t escapes = ~Bits(as_itself) & ((1u << taken) - 1);
  *written = taken + 2 * CountBits(escapes);
  StoreEscapedGroups(v, v, '=', escapes, (taken + 3) / 4, out);
  return taken;
}
#endif

}  // namespace QXJ_VEC_NS
}  // namespace qxj
