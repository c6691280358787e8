// Percent-encoding of a string's bytes as stored, for URLs and form data, and back.
// The encoder keeps letters, digits and "!*-.@_" and writes every other byte as "%"
// with two upper-case digits; its result is labelled ASCII. The decoder turns "%" and
// the next two bytes into one byte (a missing or non-hexadecimal digit counts as 0, and
// the escape always takes three places), copies everything else, and labels the bytes
// RawBytes. options AND 3 chooses space and plus: 0 and 3 write " " as "%20" and keep
// "+", 1 writes "+" and "%2B", 2 writes "%20" and "%2B". The decoder reads "+" as a
// space when bit 0 of options is set. The one-argument forms use options 0. Nil, an
// empty string, and an encoder input of more than 715,827,879 bytes give nil.
#ifndef QXJ_CODECS_URL_H_
#define QXJ_CODECS_URL_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring EncodingToURL1(REALstring s);
REALstring EncodingToURL2(REALstring s, int32_t options);
REALstring DecodingToURL1(REALstring s);
REALstring DecodingToURL2(REALstring s, int32_t options);
}

#endif  // QXJ_CODECS_URL_H_
