// Reading HTML character references: one reference (or a lone '&') from UTF-16 units,
// and a whole text of references decoded from valid UTF-8 straight to UTF-8.
// A reference is "&" and a body up to the first ';' within nine units of the '&' (or,
// without one, the rest of the text if at most eight units remain): an entity name of
// the table, exactly, or "#" and decimal digits, or "#x" and hex digits, naming one
// UTF-16 unit. Anything else leaves the '&' standing for itself.
#ifndef QXJ_CODECS_HTML_REFERENCES_H_
#define QXJ_CODECS_HTML_REFERENCES_H_

#include <cstdint>

namespace qxj {

// What the text at a '&' stands for: one unit, and how many units it takes.
struct ReferenceStep {
  uint16_t unit;
  int32_t advance;
};

// The reference or lone '&' at units[amp], which is not the last of the n units.
ReferenceStep ReadReference(const uint16_t *units, int32_t n, int32_t amp);

// Decodes the references of n bytes of valid UTF-8 (the caller has checked) into UTF-8
// at out, which has room for DecodeReferencesUtf8Bound(n) bytes; the result is the
// UTF-8 form of the units ReadReference and a copy of everything else would give.
// Returns the bytes written, or -1 where a reference names a surrogate: those units'
// UTF-8 form is not decided by the units alone, and the caller goes the units' way.
int64_t DecodeReferencesUtf8(const unsigned char *in, int32_t n, unsigned char *out);
int64_t DecodeReferencesUtf8Bound(int32_t n);

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_REFERENCES_H_
