// Hexadecimal: bytes to upper-case digit pairs, and ASCII text back to bytes read in
// pairs (either case; a character that is no digit counts as 0; an odd last character
// is left out).
#ifndef QXJ_TESTS_MODELS_HEX_MODEL_H_
#define QXJ_TESTS_MODELS_HEX_MODEL_H_

#include <string>

namespace qxjmodel {

// 0 to 15 for '0'-'9', 'A'-'F' and 'a'-'f'; -1 for any other byte.
int HexDigitValue(unsigned char c);

std::string EncodeHex(const std::string &bytes);
std::string DecodeHex(const std::string &text);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_HEX_MODEL_H_
