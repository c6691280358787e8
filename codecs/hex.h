// Hexadecimal text of a string's bytes, and back.
// EncodingToHex writes two upper-case digits for every byte as stored, labelled ASCII;
// nil, an empty string and one of more than 1,073,741,823 bytes give nil.
// DecodingToHex reads the argument as ASCII text and pairs its characters strictly by
// position: a character that is no hexadecimal digit counts as 0 and still fills its
// place, and a last unpaired character is ignored. Both cases of digits are accepted.
// The bytes come back labelled RawBytes; fewer than two characters give nil.
#ifndef QXJ_CODECS_HEX_H_
#define QXJ_CODECS_HEX_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring EncodingToHex(REALstring s);
REALstring DecodingToHex(REALstring s);
}

#endif  // QXJ_CODECS_HEX_H_
