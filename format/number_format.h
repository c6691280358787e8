// Doubles as ASCII text. ScientificStrQXJ gives d in exponent notation with `digits`
// decimals (a negative count gives none), cut to its first 498 characters.
// StrQXJ prints d with 99 decimals and trims the text: trailing zeros shrink to one,
// at most 15 non-zero characters before the point plus what follows the first
// non-zero decimal are kept (cut, never rounded), and a run of equal trailing
// characters shrinks to one without going below 3 characters. The point is always
// '.', whatever the process locale; every NaN prints as nan, infinities as inf and
// -inf. Results are labelled ASCII; nil only when the host cannot build the string.
#ifndef QXJ_FORMAT_NUMBER_FORMAT_H_
#define QXJ_FORMAT_NUMBER_FORMAT_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring ScientificStrQXJ(double d, int32_t digits);
REALstring StrQXJ(double d);
}

#endif  // QXJ_FORMAT_NUMBER_FORMAT_H_
