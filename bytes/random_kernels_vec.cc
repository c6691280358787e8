// The random bytes' vector blocks, one algorithm for every level: kWords consecutive
// draws at once, one per 64-bit lane, each lane's state kWords draws ahead of the last.
// The mix and the scaling of the halves are the plain loop's, in 64-bit lanes. Levels
// of two lanes leave everything to the plain loop.
#include <cstdint>

#include "bytes/random_kernels.h"
#include "simd/vec.h"
#include "simd/vec_words.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

inline Words Mix(Words z) {
  z = Mul(Xor(z, ShiftRight<30>(z)), kSplitMixMul1);
  z = Mul(Xor(z, ShiftRight<27>(z)), kSplitMixMul2);
  return Xor(z, ShiftRight<31>(z));
}

}  // namespace

int64_t RandomBytesBlocks(uint64_t *state, bool ascii, unsigned char *out, int64_t n) {
  // A 64-bit product costs three 32-bit ones in a lane: with two lanes that is slower
  // than the plain loop's one multiplication per draw (measured at SSE2 and SSSE3), so
  // only four lanes and more take blocks.
  if constexpr (kWords < 4) return 0;
  const int64_t per_block = ascii ? 2 * kWords : 8 * kWords;
  const int64_t blocks = n / per_block;
  if (blocks == 0) return 0;
  uint64_t first[kWords];
  for (int k = 0; k < kWords; ++k) first[k] = *state + kSplitMixGolden * (k + 1);
  Words sums = LoadWords(first);
  const Words step = SplatWords(kSplitMixGolden * kWords);
  unsigned char *p = out;
  if (ascii) {
    for (int64_t b = 0; b < blocks; ++b, p += 2 * kWords) {
      const Words r = Mix(sums);
      sums = Add(sums, step);
      // Each half times 96, the top bits of the product (0..95) where its byte goes;
      // adding 0x2020 adds 32 to both bytes, which no carry crosses.
      const Words low = ShiftRight<32>(MulLow32(r, 96));
      const Words high = And(ShiftRight<24>(MulLow32(ShiftRight<32>(r), 96)), SplatWords(0xFF00));
      StoreWordUnits(p, Add(Or(low, high), SplatWords(0x2020)));
    }
  } else {
    for (int64_t b = 0; b < blocks; ++b, p += 8 * kWords) {
      StoreWords(p, Mix(sums));
      sums = Add(sums, step);
    }
  }
  *state += kSplitMixGolden * static_cast<uint64_t>(blocks * kWords);
  return blocks * per_block;
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
