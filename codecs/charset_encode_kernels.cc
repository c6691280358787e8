// The plain loop reads one character at a time: its lead byte gives its length (below
// 0x80 one byte, C0..DF two, E0..EF three, F0 and up four), its payload bits give the
// code point whatever its continuation bytes hold, and the index gives the byte. A
// four-byte character is beyond the index and dropped; so are a continuation byte
// where a lead should be and a character cut short by the end of the input. Valid
// UTF-8 never meets those three cases; they are fixed only so that every loop reads
// any input alike and never past its end.
//
// The vector blocks (charset_encode_kernels_vec.cc, one algorithm for every level; SSE2
// copies ASCII blocks only) keep ASCII lanes and the continuation lanes of C2 and C3 as
// their characters' bytes, and left-pack away the rest; a block they cannot read so
// goes by plain steps to its end.
#include "codecs/charset_encode_kernels.h"

#include "codecs/charset_encode_steps.h"

namespace qxj {
namespace {

int32_t Plain(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
              unsigned char *out) {
  unsigned char *o = out;
  charset_steps::Steps(index.bytes.data(), in, 0, n, n, &o);
  return static_cast<int32_t>(o - out);
}

}  // namespace

int32_t Utf8ToCharsetWith(SimdLevel level, const CharsetByteIndex &index,
                          const unsigned char *in, int32_t n, unsigned char *out) {
  // The blocks assume the shape of U+0000..U+00FF that both charsets have.
  if (index.latin1_shape == CharsetByteIndex::kOther) return Plain(index, in, n, out);
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  switch (level) {
    QXJ_VEC_CASES(Utf8ToCharsetBlocks(index.bytes.data(), index.lead_high.data(),
                                      index.lead_low.data(), drop_c1, in, n, out))
    default: return Plain(index, in, n, out);
  }
}

int32_t Utf8ToCharset(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
                      unsigned char *out) {
  return Utf8ToCharsetWith(BestSimdLevel(), index, in, n, out);
}

}  // namespace qxj
