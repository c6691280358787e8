// Escape-group stores of the encoders that write each byte as itself or as an escape
// character and two upper-case hexadecimal digits (URL "%", quoted-printable "="), over
// the width-generic type (simd/vec.h): a block is written four bytes at a time, each
// group with one byte shuffle, chosen by which of its four bytes are escaped, from a
// vector holding their four bytes, their high digits, their low digits and the escape
// character. Not on SSE2, which has no byte shuffle.
#ifndef QXJ_SIMD_VEC_ESCAPE_GROUPS_H_
#define QXJ_SIMD_VEC_ESCAPE_GROUPS_H_

#include <cstdint>

#include "simd/vec.h"

namespace qxj {

// For each 4-bit mask of escaped bytes in a group, the shuffle that writes the group
// from lanes 0-3 (its bytes), 4-7 (their high digits), 8-11 (their low digits) and 12
// (the escape character), and the length of what it writes. Data only, shared by every
// level's compilation.
struct EscapeGroupControls {
  unsigned char shuffle[16][16];
  unsigned char length[16];
};

constexpr EscapeGroupControls MakeEscapeGroupControls() {
  EscapeGroupControls t{};
  for (int m = 0; m < 16; ++m) {
    int k = 0;
    for (int j = 0; j < 4; ++j) {
      if ((m >> j) & 1) {
        t.shuffle[m][k++] = 12;
        t.shuffle[m][k++] = static_cast<unsigned char>(4 + j);
        t.shuffle[m][k++] = static_cast<unsigned char>(8 + j);
      } else {
        t.shuffle[m][k++] = static_cast<unsigned char>(j);
      }
    }
    t.length[m] = static_cast<unsigned char>(k);
  }
  return t;
}

alignas(16) inline constexpr EscapeGroupControls kEscapeGroupControls = MakeEscapeGroupControls();
alignas(16) inline constexpr unsigned char kUpperHexDigits[16] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

namespace QXJ_VEC_NS {

// Writes the first `groups` groups of four lanes of a block (all of them: kBytes / 4):
// lane j of `kept` as it is, or, where bit j of `escapes` is set, `escape` and the two
// digits of lane j of `v`. Returns the position after what it wrote; up to 12 bytes
// past that may be stored. On two halves the groups of the second half are shuffled
// with those of the first, one shuffle for two groups, and stored after them. Always
// inlined: called, it costs the encoders' loops their constants' registers and the
// group count its constant.
__attribute__((always_inline)) inline unsigned char *StoreEscapedGroups(
    Bytes kept, Bytes v, unsigned char escape, uint32_t escapes, int groups, unsigned char *p) {
  const Table16 digits = LoadTable16(kUpperHexDigits);
  Bytes quads[4] = {kept, Lookup16(digits, ShiftRight4(v)),
                    Lookup16(digits, And(v, SplatBytes(0x0F))), SplatBytes(escape)};
  TransposeQuads(quads[0], quads[1], quads[2], quads[3]);
  unsigned masks[kHalves][4];
  for (int h = 0; h < kHalves; ++h) {
    for (int g = 0; g < 4; ++g) masks[h][g] = (escapes >> (16 * h + 4 * g)) & 15;
  }
  // The first half's groups are stored as soon as they are shuffled, which lets the
  // stores start while the shuffles go on.
  Bytes written[4];
  for (int g = 0; g < 4; ++g) {
    if (g == groups) return p;
    written[g] = Shuffle(quads[g], LoadHalves(kEscapeGroupControls.shuffle[masks[0][g]],
                                              kEscapeGroupControls.shuffle[masks[kHalves - 1][g]]));
    StoreHalf(p, written[g], 0);
    p += kEscapeGroupControls.length[masks[0][g]];
  }
  for (int h = 1; h < kHalves; ++h) {
    for (int g = 0; g < 4; ++g) {
      if (4 * h + g == groups) return p;
      StoreHalf(p, written[g], h);
      p += kEscapeGroupControls.length[masks[h][g]];
    }
  }
  return p;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#endif  // QXJ_SIMD_VEC_ESCAPE_GROUPS_H_
