// yEnc decoding: every byte less 42, modulo 256; a "=" escapes the byte after it,
// which is taken less 64 first. A final "=" has nothing to escape: what it yields is
// left open, and the model says so.
#ifndef QXJ_TESTS_MODELS_YDECODE_MODEL_H_
#define QXJ_TESTS_MODELS_YDECODE_MODEL_H_

#include <string>

namespace qxjmodel {

// `last_byte_free` (may be null) is set when the value of the last output byte is
// not fixed, because the input ends in an escaping "=".
std::string DecodeYenc(const std::string &bytes, bool *last_byte_free);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_YDECODE_MODEL_H_
