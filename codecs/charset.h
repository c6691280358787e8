// Conversion between text and the single-byte character sets ISO-8859-1 (Latin-1)
// and Windows-1252. The encoders read the text's UTF-16 units, whatever the string's
// encoding, and write one byte per unit the set holds, labelled RawBytes; every other
// unit (a surrogate half, a character outside the set, and for Windows-1252 the C1
// controls U+0080..U+009F) is dropped, and U+0000 always gives the byte 0. The decoders
// take the bytes as stored, ignoring the string's encoding, turn each byte into exactly
// one character (the five undefined Windows-1252 bytes become U+0000) and return UTF-8
// text. Nil or empty input, an encoding in which every unit was dropped, an input too
// large for its buffer and a failed allocation all give nil; nothing is raised.
#ifndef QXJ_CODECS_CHARSET_H_
#define QXJ_CODECS_CHARSET_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring EncodingToISO8859(REALstring s);
REALstring DecodingToISO8859(REALstring s);
REALstring EncodingToCP1252(REALstring s);
REALstring DecodingToCP1252(REALstring s);
}

#endif  // QXJ_CODECS_CHARSET_H_
