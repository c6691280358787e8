// Hexadecimal digits in vector lanes, over the width-generic type (simd/vec.h), for the
// *_vec.cc kernels that read or write them.
#ifndef QXJ_SIMD_VEC_HEX_H_
#define QXJ_SIMD_VEC_HEX_H_

#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

// The value of each lane as a digit: c - '0' when that is at most 9, (c | 0x20) - 'a' +
// 10 when that lies in 10..15, and 0 for any other character.
inline Bytes HexDigitValues(Bytes c) {
  const Bytes digit = Sub(c, SplatBytes('0'));
  const Bytes letter = Sub(Or(c, SplatBytes(0x20)), SplatBytes('a'));
  return Or(Keep(Below(digit, 10), digit), Keep(Below(letter, 6), Add(letter, SplatBytes(10))));
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#endif  // QXJ_SIMD_VEC_HEX_H_
