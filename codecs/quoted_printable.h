// Quoted-printable (the 7-bit MIME transfer form) over the bytes of a string as
// stored. The encoder writes printable ASCII as itself and every other byte as "="
// and two upper-case hex digits, turns every line break (CR, LF, CR LF, LF CR) into
// CR LF, escapes white space at the end of a line, and cuts lines with soft breaks so
// that none holds more than the line length minus two characters before its "=";
// every non-empty output ends with a line break. The line length is one plugin-wide
// setting (72 at load): the two-argument form stores a LineLen of 2 or more, even for
// nil input, and otherwise uses what is stored; the one-argument form stores 72. The
// decoder turns every line break into LF, drops soft breaks (with any junk between
// "=" plus white space and the line end) and invalid or cut-off escapes, and copies
// every other byte. Both results are labelled ASCII. Nil or empty input, an input over
// 2,147,482,623 bytes and an output that cannot grow give nil; nothing is raised.
// Calls are re-entrant; only the line-length setting is shared.
#ifndef QXJ_CODECS_QUOTED_PRINTABLE_H_
#define QXJ_CODECS_QUOTED_PRINTABLE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring EncodingToQuotedPrintable1(REALstring s);
REALstring EncodingToQuotedPrintable2(REALstring s, int32_t LineLen);
REALstring DecodingToQuotedPrintable(REALstring s);
}

#endif  // QXJ_CODECS_QUOTED_PRINTABLE_H_
