// ISO-8859-1 and Windows-1252 as tables of UTF-16 units: a byte of ISO-8859-1 is the
// unit of the same value; Windows-1252 differs at 0x80-0x9F, where five bytes are
// undefined and read as U+0000. The encoder writes, for each unit of the text, the
// lowest byte that reads as it (U+0000 as 0x00), and drops a unit no byte reads as.
#ifndef QXJ_TESTS_MODELS_CHARSET_MODEL_H_
#define QXJ_TESTS_MODELS_CHARSET_MODEL_H_

#include <cstdint>
#include <string>

namespace qxjmodel {

enum class Charset { kLatin1, kCp1252 };

// The unit a byte reads as; 0 for the bytes Windows-1252 leaves undefined.
uint16_t CharsetUnit(Charset set, unsigned char byte);

// Bytes of the set for UTF-16 units, and the UTF-8 text of bytes of the set.
std::string EncodeCharset(Charset set, const std::u16string &units);
std::string DecodeCharset(Charset set, const std::string &bytes);

// One unit of the Basic Multilingual Plane (a lone surrogate too) as UTF-8.
void AppendUtf8(std::string *out, uint16_t unit);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_CHARSET_MODEL_H_
