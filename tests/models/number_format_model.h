// Number formatting. Decimal text: printf's "%.99f"; a run of trailing zeros cut to
// one; with n the characters before the point other than '0', the point and decimals
// dropped when n is 15 or more, else the text ended 15 - n characters from the first
// decimal that is not '0'; then a run of equal last characters cut to one. Both cuts
// stop at 3 characters. Scientific text: printf's "%.*e" with `digits` decimals, cut
// at 498 characters. Every NaN is "nan".
#ifndef QXJ_TESTS_MODELS_NUMBER_FORMAT_MODEL_H_
#define QXJ_TESTS_MODELS_NUMBER_FORMAT_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

std::string DecimalText(double d);
// `digits` from 0 up; a negative count is the caller's to map.
std::string ScientificText(double d, int32_t digits);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_NUMBER_FORMAT_MODEL_H_
