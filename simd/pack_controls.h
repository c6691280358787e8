// The controls of left-packing: for each 8-bit mask of lanes to keep, the byte shuffle
// that moves the kept lanes of eight to the front, in order (the lanes after them are
// don't-care), and their count. Data only, in plain arrays, so that the per-level
// compilations of the vector type share it without sharing any code.
#ifndef QXJ_SIMD_PACK_CONTROLS_H_
#define QXJ_SIMD_PACK_CONTROLS_H_

#include <cstdint>

namespace qxj {

struct PackControls {
  uint64_t shuffle[256];
  uint8_t count[256];
};

constexpr PackControls MakePackControls() {
  PackControls t{};
  for (int m = 0; m < 256; ++m) {
    uint64_t control = 0;
    int k = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if ((m >> lane) & 1) control |= static_cast<uint64_t>(lane) << (8 * k++);
    }
    t.shuffle[m] = control;
    t.count[m] = static_cast<uint8_t>(k);
  }
  return t;
}

inline constexpr PackControls kPackControls = MakePackControls();

}  // namespace qxj

#endif  // QXJ_SIMD_PACK_CONTROLS_H_
