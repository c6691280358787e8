// HTML character references over UTF-16 units, with the entity names given by the
// caller. Encoding skips one leading U+FEFF or U+FFFE, writes the apostrophe as
// "&#39;", a unit with a name as "&name;", any other unit above 127 as "&#N;" and the
// rest as bytes. Decoding makes one pass: "&" and a body of at most eight units closed
// by ";" (or running to the end of the text without one) is a reference when the body
// is a name, or "#" and decimal digits, or "#x" and hexadecimal digits, at most six
// units, naming a value from 1 (a "-" anywhere makes it none; the digits end at the
// first other unit, which the reference still takes in). A value beyond one unit is a
// case left open; the model writes it as no reference and says it met one. Readiness:
// an encoding that reads ASCII as itself and bytes that are 7-bit, without NUL and
// without the five characters the encoder replaces.
#ifndef QXJ_TESTS_MODELS_HTML_MODEL_H_
#define QXJ_TESTS_MODELS_HTML_MODEL_H_

#include <cstdint>
#include <map>
#include <string>

namespace qxjmodel {

// Entity names and the units they stand for.
using EntityNames = std::map<std::u16string, uint16_t>;

std::string EncodeHtml(const std::u16string &units, const EntityNames &names);

// `beyond_one_unit` (may be null) is set when a numeric reference names a value above
// 0xFFFF.
std::u16string DecodeHtml(const std::u16string &units, const EntityNames &names,
                          bool *beyond_one_unit);

// `encoding` the string's label.
bool IsHtmlReady(uint32_t encoding, const std::string &bytes);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_HTML_MODEL_H_
