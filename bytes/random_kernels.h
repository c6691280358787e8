// The bytes of RandomBytesStringQXJ, drawn from a SplitMix64 state: each draw adds
// kSplitMixGolden to the state and mixes the sum (SplitMixFinish). RandomBytes fills
// out[0..n) in order: with ascii, two bytes from each draw, 32 + (h * 96 >> 32) for its
// low 32-bit half h and then for its high half, so every byte lies in 32..127; otherwise
// the eight bytes of each draw, low byte first. The state advances by every draw taken,
// the one a cut last draw comes from included. Every level gives exactly the plain
// loop's bytes and state. (Conventions: simd/simd.h.)
#ifndef QXJ_BYTES_RANDOM_KERNELS_H_
#define QXJ_BYTES_RANDOM_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

constexpr uint64_t kSplitMixGolden = 0x9E3779B97F4A7C15u;
constexpr uint64_t kSplitMixMul1 = 0xBF58476D1CE4E5B9u;
constexpr uint64_t kSplitMixMul2 = 0x94D049BB133111EBu;

// The mix of one draw.
uint64_t SplitMixFinish(uint64_t z);

void RandomBytes(uint64_t *state, bool ascii, unsigned char *out, int64_t n);
void RandomBytesWith(SimdLevel level, uint64_t *state, bool ascii, unsigned char *out,
                     int64_t n);

// The vector form's whole blocks: returns how many bytes it wrote, of whole draws,
// and advances *state by them.
QXJ_VEC_DECLARE(int64_t RandomBytesBlocks(uint64_t *state, bool ascii, unsigned char *out,
                                          int64_t n));

}  // namespace qxj

#endif  // QXJ_BYTES_RANDOM_KERNELS_H_
