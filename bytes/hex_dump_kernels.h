// The whole lines of a hex dump (HexstringQXJ) in its usual layouts, written straight
// from the bytes: each line is the layout's start text, the two upper-case digits of
// each of its bytes_per_line bytes (followed each by the spacer, except the last, when
// the layout has one), then its end text. WriteHexLines writes `lines` such lines from
// lines * bytes_per_line bytes at `in` and returns the end of what it wrote; it may
// store up to kHexLinesSlack bytes of no meaning past that end, which the caller must
// have room for. Every level gives exactly the plain loop's bytes. (Conventions:
// simd/simd.h.)
#ifndef QXJ_BYTES_HEX_DUMP_KERNELS_H_
#define QXJ_BYTES_HEX_DUMP_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

struct HexLineLayout {
  int32_t bytes_per_line;  // at least 1
  bool spaced;             // a spacer byte after the digits of each byte but the last
  unsigned char spacer;
  // The texts, padded to 16 bytes with anything, and their lengths (0..16).
  unsigned char start[16];
  int32_t start_length;
  unsigned char end[16];
  int32_t end_length;
};
constexpr int64_t kHexLinesSlack = 16;

unsigned char *WriteHexLines(const HexLineLayout &layout, const unsigned char *in,
                             int64_t lines, unsigned char *out);
unsigned char *WriteHexLinesWith(SimdLevel level, const HexLineLayout &layout,
                                 const unsigned char *in, int64_t lines, unsigned char *out);

// The form with byte shuffles, over 16-byte blocks of each line.
QXJ_VEC_BLOCK16_DECLARE(unsigned char *WriteHexLineBlocks(const HexLineLayout &layout,
                                                          const unsigned char *in,
                                                          int64_t lines, unsigned char *out));

}  // namespace qxj

#endif  // QXJ_BYTES_HEX_DUMP_KERNELS_H_
