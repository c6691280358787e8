// The HTML scans: the plain loops, and the level's vector blocks (html_scan_kernels_vec.cc)
// ahead of it.
#include "codecs/html_scan_kernels.h"

namespace qxj {
namespace {

bool IsMarkup(unsigned c) { return c == '"' || c == '&' || c == '\'' || c == '<' || c == '>'; }

// Returns how many leading bytes the level's blocks passed; a level without a case gives 0,
// leaving the whole input to the plain loop.
int32_t HtmlReadyBlocksWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    QXJ_VEC_CASES(HtmlReadyBlocks(in, n))
    default: return 0;
  }
}

template <class Unit>
int32_t AmpersandBlocksWith(SimdLevel level, const Unit *in, int32_t n, uint64_t *bits) {
  switch (level) {
    QXJ_VEC_CASES(AmpersandBlocks(in, n, bits))
    default: return 0;
  }
}

// The blocks stop at a multiple of 64, so i / 64 is the index of the next unwritten word. With n =
// 100 they return 64, and the loop fills bits 0 to 35 of bits[1] and leaves the rest zero.
template <class Unit>
void Ampersands(SimdLevel level, const Unit *in, int32_t n, uint64_t *bits) {
  // Word by word, each built in a register and stored whole.
  for (int32_t i = AmpersandBlocksWith(level, in, n, bits); i < n; i += 64) {
    uint64_t word = 0;
    // The cast comes before the shift because k reaches 63, too far for an int.
    for (int32_t k = 0; k < 64 && i + k < n; ++k) word |= static_cast<uint64_t>(in[i + k] == '&') << k;
    bits[i / 64] = word;
  }
}

}  // namespace

void AmpersandBitsWith(SimdLevel level, const unsigned char *in, int32_t n, uint64_t *bits) {
  Ampersands(level, in, n, bits);
}
void AmpersandBitsWith(SimdLevel level, const uint16_t *in, int32_t n, uint64_t *bits) {
  Ampersands(level, in, n, bits);
}
void AmpersandBits(const unsigned char *in, int32_t n, uint64_t *bits) {
  Ampersands(BestSimdLevel(), in, n, bits);
}
void AmpersandBits(const uint16_t *in, int32_t n, uint64_t *bits) {
  Ampersands(BestSimdLevel(), in, n, bits);
}

int32_t HtmlReadyLengthWith(SimdLevel level, const unsigned char *in, int32_t n) {
  // Where the blocks stopped at an unfit byte, the loop tests that byte again and ends at once;
  // otherwise it checks the tail too short for a block.
  int32_t i = HtmlReadyBlocksWith(level, in, n);
  while (i < n && in[i] != 0 && in[i] < 0x80 && !IsMarkup(in[i])) ++i;
  return i;
}

int32_t HtmlReadyLength(const unsigned char *in, int32_t n) {
  return HtmlReadyLengthWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
