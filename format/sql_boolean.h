// SQLReplaceBooleanQXJ rewrites the free-standing words true and false of SQL text, in
// any letter case, as the digits 1 and 0, leaving parts in single or double quotes
// alone. A word is free-standing when it starts the text or follows a delimiter and is
// itself followed by one; the end of the text is no delimiter. Delimiters are the
// bytes 0x00-0x20 and 0x80-0xFF and "(", ")", "," and ";". There is no escape
// character. The text is read through its UTF-8 form, so every character of any
// encoding is kept; the result is that text, rewritten, labelled UTF-8. Nil or empty
// text gives nil.
#ifndef QXJ_FORMAT_SQL_BOOLEAN_H_
#define QXJ_FORMAT_SQL_BOOLEAN_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring SQLReplaceBooleanQXJ(REALstring SQL);
}

#endif  // QXJ_FORMAT_SQL_BOOLEAN_H_
