// Number formatting. Decimal text: printf's "%.99f", then trailing zeros cut to one,
// then the text cut 15 counted characters (non-zero characters before the point, then
// decimals from the first non-zero one) in or at the point, then a run of equal last
// characters cut to one, never below 3 characters. Scientific text: printf's "%.*e"
// with `digits` decimals, cut at 498 characters. Every NaN is "nan".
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
