// The random bytes' plain loop, which is the rule, and the level's vector blocks
// (random_kernels_vec.cc) ahead of it. Bytes are taken from each draw by shifting, so
// no byte order is involved; whole words are written with one store where the
// machine's order is the one the bytes are taken in (every platform the plugin ships
// for).
#include "bytes/random_kernels.h"

#include <cstring>

namespace qxj {
namespace {

inline uint64_t Draw(uint64_t *state) {
  *state += kSplitMixGolden;
  return SplitMixFinish(*state);
}

// The printable byte for 32 random bits v: 32 plus v scaled to 0..95, which keeps the
// 96 values equally likely to within one part in 2^25, where a remainder would not.
inline uint64_t AsciiOf(uint64_t v) { return 32 + ((v * 96) >> 32); }

inline void StoreWord(unsigned char *p, uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &w, 8);
#else
  for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(w >> (8 * k));
#endif
}

void PlainRandomBytes(uint64_t *state, bool ascii, unsigned char *p, int64_t n) {
  int64_t i = 0;
  if (ascii) {
    // Four draws fill a word.
    for (; n - i >= 8; i += 8) {
      uint64_t word = 0;
      for (int k = 0; k < 4; ++k) {
        const uint64_t r = Draw(state);
        word |= (AsciiOf(r & 0xFFFFFFFFu) | AsciiOf(r >> 32) << 8) << (16 * k);
      }
      StoreWord(p + i, word);
    }
    while (i < n) {
      const uint64_t r = Draw(state);
      p[i++] = static_cast<unsigned char>(AsciiOf(r & 0xFFFFFFFFu));
      if (i < n) p[i++] = static_cast<unsigned char>(AsciiOf(r >> 32));
    }
  } else {
    for (; n - i >= 8; i += 8) StoreWord(p + i, Draw(state));
    if (i < n) {
      const uint64_t r = Draw(state);
      for (int k = 0; i < n; ++k, ++i) p[i] = static_cast<unsigned char>(r >> (8 * k));
    }
  }
}

int64_t BlocksWith(SimdLevel level, uint64_t *state, bool ascii, unsigned char *out,
                   int64_t n) {
  switch (level) {
    QXJ_VEC_CASES(RandomBytesBlocks(state, ascii, out, n))
    default: return 0;
  }
}

}  // namespace

uint64_t SplitMixFinish(uint64_t z) {
  z = (z ^ (z >> 30)) * kSplitMixMul1;
  z = (z ^ (z >> 27)) * kSplitMixMul2;
  return z ^ (z >> 31);
}

void RandomBytesWith(SimdLevel level, uint64_t *state, bool ascii, unsigned char *out,
                     int64_t n) {
  const int64_t i = BlocksWith(level, state, ascii, out, n);
  PlainRandomBytes(state, ascii, out + i, n - i);
}

void RandomBytes(uint64_t *state, bool ascii, unsigned char *out, int64_t n) {
  RandomBytesWith(BestSimdLevel(), state, ascii, out, n);
}

}  // namespace qxj
