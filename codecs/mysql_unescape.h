// Undoes MySQL's backslash escaping of a string's bytes as stored. A backslash and one
// of 0 b t n r Z " % ' \ _ (in exactly that case) become the byte they stand for; a
// backslash and any other byte are both kept, and that byte never starts a further
// escape; a trailing backslash is kept. The result is labelled RawBytes. Nil and an
// empty string give nil.
#ifndef QXJ_CODECS_MYSQL_UNESCAPE_H_
#define QXJ_CODECS_MYSQL_UNESCAPE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring DecodingFromMySQL(REALstring s);
}

#endif  // QXJ_CODECS_MYSQL_UNESCAPE_H_
