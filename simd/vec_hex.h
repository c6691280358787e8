// Hexadecimal digits in vector lanes, over the width-generic type (simd/vec.h), for the
// *_vec.cc kernels that read or write them: the upper-case digit of each lane's value
// (a table lookup where the level has one, '0' + h plus 7 above 9 on SSE2), and the
// value of each digit character.
#ifndef QXJ_SIMD_VEC_HEX_H_
#define QXJ_SIMD_VEC_HEX_H_

#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {

alignas(16) inline constexpr unsigned char kUpperDigits[16] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The digit characters of lanes that hold values below 16.
inline Bytes DigitsOf(Bytes h) {
  if constexpr (kHasLookup16) {
    return Lookup16(LoadTable16(kUpperDigits), h);
  } else {
    const Bytes letters = Keep(AtLeast(h, 10), SplatBytes('A' - '0' - 10));
    return Add(Add(h, SplatBytes('0')), letters);
  }
}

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
