// Byte order: the first differing byte, unsigned, decides, with each run's end read
// as a zero byte; equal runs are equal. Two runs that agree up to and including the
// shorter one's end (the longer goes on with a zero byte) are a case left open.
#ifndef QXJ_TESTS_MODELS_STRING_COMPARE_MODEL_H_
#define QXJ_TESTS_MODELS_STRING_COMPARE_MODEL_H_

#include <optional>
#include <string>

namespace qxjmodel {

// -1, 0 or 1; nullopt for the case left open.
std::optional<int> ByteOrder(const std::string &x, const std::string &y);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_STRING_COMPARE_MODEL_H_
