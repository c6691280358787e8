// The plain loop checks by converting: the text goes block by block into a small
// buffer that is thrown away, so that the check is the conversion's own, at the level
// it is asked for (SSE2, which has no byte shuffle for the lookups, takes this road at
// its own level). Those blocks end before a byte that is not a continuation byte, so
// no valid character is ever split; where the three bytes before the planned end are
// all continuation bytes too, the text already holds four in a row and is invalid
// however it is cut. From SSSE3 up and with NEON the text is checked by table lookups
// without being converted (utf8_length_vec.cc).
#include "simd/utf8_length.h"

#include "simd/utf8_to_utf16.h"

namespace qxj {

int32_t Utf8ToUtf16LengthByConversion(SimdLevel level, const unsigned char *in, int32_t n) {
  constexpr int32_t kBlock = 2048;
  uint16_t units[kBlock];
  int64_t total = 0;
  int32_t i = 0;
  while (i < n) {
    int32_t end = n - i <= kBlock ? n : i + kBlock;
    if (end < n) {
      int32_t cut = end;
      while (cut > end - 3 && (in[cut] & 0xC0) == 0x80) --cut;
      end = cut;
    }
    const int32_t written = Utf8ToUtf16With(level, in + i, end - i, units);
    if (written < 0) return -1;
    total += written;
    i = end;
  }
  return static_cast<int32_t>(total);  // at most one unit per byte
}

int32_t Utf8ToUtf16LengthWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(Utf8LengthBlocks(in, n))
    default: return Utf8ToUtf16LengthByConversion(SimdLevel::kPlain, in, n);
  }
}

int32_t Utf8ToUtf16Length(const unsigned char *in, int32_t n) {
  return Utf8ToUtf16LengthWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
