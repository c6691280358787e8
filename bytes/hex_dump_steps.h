// The line loop of the hex dump's whole-line writer (hex_dump_kernels.h), shared by the
// plain loop and the shuffling form: each line's texts are stored as 16-byte pieces, its
// bytes go to a block step (none in the plain loop) and what that leaves one byte at a
// time. Functions of internal linkage, so that each compilation keeps its own copy.
#ifndef QXJ_BYTES_HEX_DUMP_STEPS_H_
#define QXJ_BYTES_HEX_DUMP_STEPS_H_

#include <cstdint>
#include <cstring>

#include "simd/hex_digits.h"
#include "bytes/hex_dump_kernels.h"

namespace qxj {
namespace {

// blocks(bytes, n, out) writes the digits (and spacers) of the first i of the n bytes
// and returns i. Every store lands at or after the end of what is written so far, so
// what a store writes past its piece is overwritten by the next piece or lies beyond
// the end, at most 16 bytes on.
template <class Blocks>
unsigned char *WriteHexLinesBy(const HexLineLayout &layout, const unsigned char *in,
                               int64_t lines, unsigned char *p, Blocks blocks) {
  const int32_t n = layout.bytes_per_line;
  for (int64_t line = 0; line < lines; ++line, in += n) {
    std::memcpy(p, layout.start, 16);
    p += layout.start_length;
    int32_t i = blocks(in, n, p);
    if (layout.spaced) {
      p += 3 * static_cast<int64_t>(i);
      for (; i < n; ++i, p += 3) {
        const HexDigitPair d = kHexDigitPairs[in[i]];
        const unsigned char piece[4] = {static_cast<unsigned char>(d.c[0]),
                                        static_cast<unsigned char>(d.c[1]), layout.spacer, 0};
        std::memcpy(p, piece, 4);
      }
      --p;  // the spacer after the last byte is no part of the line
    } else {
      p += 2 * static_cast<int64_t>(i);
      for (; i < n; ++i, p += 2) std::memcpy(p, kHexDigitPairs[in[i]].c, 2);
    }
    std::memcpy(p, layout.end, 16);
    p += layout.end_length;
  }
  return p;
}

}  // namespace
}  // namespace qxj

#endif  // QXJ_BYTES_HEX_DUMP_STEPS_H_
