// The charset unit loops: plain loops, and the level's vector blocks
// (charset_unit_kernels_vec.cc) ahead of them.
#include "codecs/charset_unit_kernels.h"

namespace qxj {
namespace {

// A level without a case returns 0 and leaves *written untouched, so the caller must zero it
// first.
int32_t UnitsToCharsetBlocksWith(SimdLevel level, const uint8_t *index, bool c1_kept,
                                 const uint16_t *units, int32_t n, unsigned char *out,
                                 int32_t *written) {
  switch (level) {
    QXJ_VEC_CASES(UnitsToCharsetBlocks(index, c1_kept, units, n, out, written))
    default: return 0;
  }
}

int32_t WidenThroughTableBlocksWith(SimdLevel level, const uint16_t *table, bool c1_identity,
                                    const unsigned char *bytes, int32_t n, uint16_t *units) {
  switch (level) {
    QXJ_VEC_CASES(WidenThroughTableBlocks(table, c1_identity, bytes, n, units))
    default: return 0;
  }
}

}  // namespace

// `c1_kept` must agree with `index`: the blocks narrow such runs without consulting it, while the
// loop here always looks up.
int32_t UnitsToCharsetWith(SimdLevel level, const uint8_t *index, bool c1_kept,
                           const uint16_t *units, int32_t n, unsigned char *out) {
  int32_t written = 0;
  // Units read and bytes written part ways once a unit is dropped: a block of 8 that drops one
  // gives i = 8, written = 7.
  for (int32_t i = UnitsToCharsetBlocksWith(level, index, c1_kept, units, n, out, &written);
       i < n; ++i) {
    const uint16_t u = units[i];
    const uint8_t b = index[u];
    // Testing b alone would also lose U+0000, whose own byte is 0.
    if (b != 0 || u == 0) out[written++] = b;
  }
  return written;
}

void WidenThroughTableWith(SimdLevel level, const uint16_t *table, bool c1_identity,
                           const unsigned char *bytes, int32_t n, uint16_t *units) {
  // Each byte gives one unit, so one count places both sides: with 32-byte blocks and n = 70, this
  // loop does 64 to 69.
  for (int32_t i = WidenThroughTableBlocksWith(level, table, c1_identity, bytes, n, units); i < n;
       ++i) {
    units[i] = table[bytes[i]];
  }
}

int32_t UnitsToCharset(const uint8_t *index, bool c1_kept, const uint16_t *units, int32_t n,
                       unsigned char *out) {
  return UnitsToCharsetWith(BestSimdLevel(), index, c1_kept, units, n, out);
}

// Passing false for `c1_identity` is right for either kind of table, since 0x80..0x9F are then
// looked up.
void WidenThroughTable(const uint16_t *table, bool c1_identity, const unsigned char *bytes,
                       int32_t n, uint16_t *units) {
  WidenThroughTableWith(BestSimdLevel(), table, c1_identity, bytes, n, units);
}

}  // namespace qxj
