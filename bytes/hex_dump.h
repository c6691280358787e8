// Hexstring: a hexadecimal dump of a string's stored bytes, laid out by the caller.
// Each byte becomes two uppercase digits; the digits are cut into groups of hexlen
// characters (an odd hexlen splits bytes across groups), linelen groups form a line,
// and every line is linestart, the groups with spacer between them, then lineend. The
// last line is padded with the filler text, repeated from its first byte ("0" when
// the filler is nil or empty); nil linestart, lineend or spacer count as empty. The
// caller texts are copied as stored and the result is tagged ASCII; a zero byte in a
// caller text ends the result just before it. A nil or empty input, hexlen or linelen
// below 1, a result beyond the string size limit, a failed allocation or a host that
// builds no string give nil.
#ifndef QXJ_BYTES_HEX_DUMP_H_
#define QXJ_BYTES_HEX_DUMP_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring Hexstring(REALstring input, int32_t hexlen, int32_t linelen, REALstring linestart, REALstring lineend, REALstring spacer, REALstring filler);
}

#endif  // QXJ_BYTES_HEX_DUMP_H_
