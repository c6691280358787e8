// The plain loop copies one table entry per byte. The vector blocks
// (charset_kernels_vec.cc, one algorithm for every level) store an all-ASCII block as it
// is; from SSSE3 up and with NEON they also encode blocks of two-byte characters in
// lanes, and SSE2 stores any other block for its ASCII prefix before the table takes
// over from its first byte that is not ASCII.
#include "codecs/charset_kernels.h"

#include "codecs/charset_kernels_steps.h"

namespace qxj {

int64_t CharsetToUtf8With(SimdLevel level, const CharsetUtf8Table &table,
                          const unsigned char *in, int32_t n, unsigned char *out) {
  const Utf8Sequence *sequences = table.sequences.data();
  switch (level) {
    QXJ_VEC_CASES(CharsetToUtf8Blocks(sequences, sequences[0x80].length == 2, in, n, out))
    default: return charset_steps::Through(sequences, in, 0, n, out) - out;
  }
}

int64_t CharsetToUtf8(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
                      unsigned char *out) {
  return CharsetToUtf8With(BestSimdLevel(), table, in, n, out);
}

}  // namespace qxj
