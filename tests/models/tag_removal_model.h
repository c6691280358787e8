// Tag removal on UTF-8 text: "<" and ">" move a depth counter up and down (it may go
// below zero) and are never written; every other byte is kept at depth 0 and replaced,
// byte for byte, by the whole replacement (up to its first zero byte) elsewhere.
#ifndef QXJ_TESTS_MODELS_TAG_REMOVAL_MODEL_H_
#define QXJ_TESTS_MODELS_TAG_REMOVAL_MODEL_H_

#include <string>

namespace qxjmodel {

std::string RemoveTags(const std::string &utf8, const std::string &replacement);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_TAG_REMOVAL_MODEL_H_
