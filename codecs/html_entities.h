// HTML character references. EncodingToHTML turns a text into 7-bit ASCII: the double
// quote, ampersand, apostrophe, less-than and greater-than signs and every UTF-16 unit
// above 127 become references (named where the entity table has the unit, "&#39;" for
// the apostrophe, decimal otherwise; each surrogate on its own), other units are
// copied as bytes, a leading byte-order mark is dropped; the result is tagged ASCII.
// DecodingToHTML turns named (case-sensitive), decimal and "&#x" hexadecimal
// references back into one UTF-16 unit each, in one pass: a body of at most eight
// units closed by ';' (the ';' may be missing at the end of the text), numeric bodies
// of at most six units naming 1 to 65535. Everything else, malformed references
// included, is copied as text; the result is UTF-8. Both codecs give nil for nil, for
// an empty text or output, and when memory runs out. StringIsHTMLready is true when a
// string is nil or holds only ASCII bytes other than NUL and those five characters,
// and its encoding (when the host tells) is Mac Roman, Windows Latin 1, ASCII or UTF-8.
#ifndef QXJ_CODECS_HTML_ENTITIES_H_
#define QXJ_CODECS_HTML_ENTITIES_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
unsigned char StringIsHTMLready(REALstring s);
REALstring EncodingToHTML(REALstring s);
REALstring DecodingToHTML(REALstring s);
}

#endif  // QXJ_CODECS_HTML_ENTITIES_H_
