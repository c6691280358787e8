// Left-packing: the lanes of a vector that a kernel keeps, moved to the front in order
// and stored, for decoders whose escapes consume lanes. Also the bit counts of a byte,
// which the pack controls carry anyway (processors with SSSE3 need not have POPCNT).
#ifndef QXJ_SIMD_LEFT_PACK_H_
#define QXJ_SIMD_LEFT_PACK_H_

#include <cstdint>

#include "simd/pack_controls.h"
#include "simd/simd.h"

namespace qxj {

// The number of set bits among the low 16 of m.
inline int BitCount16(unsigned m) {
  return kPackControls.count[m & 0xFF] + kPackControls.count[(m >> 8) & 0xFF];
}

#if defined(QXJ_SIMD_X86)
// Stores the lanes of v whose bit is set in the low 16 bits of `keep`, in order, at p
// and returns the position after them. Up to 16 bytes from p are written.
QXJ_TARGET_SSSE3 inline unsigned char *StorePacked16(__m128i v, unsigned keep,
                                                     unsigned char *p) {
  const unsigned lo = keep & 0xFF;
  const unsigned hi = (keep >> 8) & 0xFF;
  const __m128i control =
      _mm_set_epi64x(static_cast<long long>(kPackControls.shuffle[hi] + 0x0808080808080808ull),
                     static_cast<long long>(kPackControls.shuffle[lo]));
  const __m128i packed = _mm_shuffle_epi8(v, control);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
  p += kPackControls.count[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_unpackhi_epi64(packed, packed));
  return p + kPackControls.count[hi];
}
#elif defined(QXJ_SIMD_NEON)
// The same with a table lookup, from the same controls (every lane below 16).
inline unsigned char *StorePacked16(uint8x16_t v, unsigned keep, unsigned char *p) {
  const unsigned lo = keep & 0xFF;
  const unsigned hi = (keep >> 8) & 0xFF;
  const uint8x16_t control =
      vcombine_u8(vcreate_u8(kPackControls.shuffle[lo]),
                  vcreate_u8(kPackControls.shuffle[hi] + 0x0808080808080808ull));
  const uint8x16_t packed = vqtbl1q_u8(v, control);
  vst1_u8(p, vget_low_u8(packed));
  p += kPackControls.count[lo];
  vst1_u8(p, vget_high_u8(packed));
  return p + kPackControls.count[hi];
}
#endif

}  // namespace qxj

#endif  // QXJ_SIMD_LEFT_PACK_H_
