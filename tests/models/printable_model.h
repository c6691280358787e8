// Non-printable replacement: every byte outside 32-127 becomes the low byte of the
// replacement value, one for one.
#ifndef QXJ_TESTS_MODELS_PRINTABLE_MODEL_H_
#define QXJ_TESTS_MODELS_PRINTABLE_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

std::string ReplaceNonPrintable(const std::string &bytes, int32_t replacement);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_PRINTABLE_MODEL_H_
