// Percent-encoding. The encoder keeps letters, digits and "!*-._@" and writes every
// other byte as "%XY" (upper case); the two lowest option bits choose space and plus:
// 0 and 3 keep "+" and escape space, 1 writes space as "+" and escapes "+", 2 escapes
// both. The decoder turns "%XY" into one byte, a bad or missing digit counting as 0,
// and reads "+" as space when option bit 0 is set.
#ifndef QXJ_TESTS_MODELS_URL_MODEL_H_
#define QXJ_TESTS_MODELS_URL_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

// The bytes the encoder writes as themselves under every option.
bool UrlKeepsByte(unsigned char c);

std::string EncodeUrl(const std::string &bytes, int32_t options);
std::string DecodeUrl(const std::string &text, int32_t options);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_URL_MODEL_H_
