// The hex dump's lines: the plain loop, which is the rule, and the form with byte
// shuffles (hex_dump_kernels_vec.cc) where the level has one; both are the one line
// loop of hex_dump_steps.h, the plain loop without a block step.
#include "bytes/hex_dump_kernels.h"

#include "bytes/hex_dump_steps.h"

namespace qxj {
namespace {

unsigned char *PlainHexLines(const HexLineLayout &layout, const unsigned char *in,
                             int64_t lines, unsigned char *out) {
  return WriteHexLinesBy(layout, in, lines, out,
                         [](const unsigned char *, int32_t, unsigned char *) { return 0; });
}

}  // namespace

unsigned char *WriteHexLinesWith(SimdLevel level, const HexLineLayout &layout,
                                 const unsigned char *in, int64_t lines, unsigned char *out) {
  switch (level) {
    QXJ_VEC_BLOCK16_CASES(WriteHexLineBlocks(layout, in, lines, out))
    default: return PlainHexLines(layout, in, lines, out);
  }
}

unsigned char *WriteHexLines(const HexLineLayout &layout, const unsigned char *in,
                             int64_t lines, unsigned char *out) {
  return WriteHexLinesWith(BestSimdLevel(), layout, in, lines, out);
}

}  // namespace qxj
