// Ordering of two strings by unsigned byte value, giving -1, 0 or 1; no case folding,
// no normalisation. StrCompBytesQXJ compares the bytes as stored. StrCompCharsQXJ does
// the same when both strings carry the same encoding id, and otherwise compares their
// UTF-8 forms (a RawBytes string is read as Mac Roman), so that one text in two
// encodings compares equal. A run that is a prefix of the other sorts first, even when
// the longer run goes on with a zero byte. Compared as stored, nil (or a string whose
// bytes the host does not deliver) sorts before any other string, the empty one
// included; compared as UTF-8, it is the empty text. Nothing is raised.
#ifndef QXJ_COMPARE_STRING_COMPARE_H_
#define QXJ_COMPARE_STRING_COMPARE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
int32_t StrCompBytesQXJ(REALstring a, REALstring b);
int32_t StrCompCharsQXJ(REALstring a, REALstring b);
}

#endif  // QXJ_COMPARE_STRING_COMPARE_H_
