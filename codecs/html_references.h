// Decoding HTML character references, written once for the two forms a text reaches
// the decoder in: UTF-16 units, decoded to units, or valid UTF-8 bytes (the caller has
// checked), decoded to UTF-8. Every length and limit is counted in UTF-16 units either
// way, so both give the same text. A reference is "&" and a body up to the first ';'
// within nine units of the '&' (or, without one, the rest of the text if at most eight
// units remain): an entity name of the table, exactly, or "#" and decimal digits, or
// "#x" and hex digits, naming one UTF-16 unit. Anything else leaves the '&' standing
// for itself and is copied.
#ifndef QXJ_CODECS_HTML_REFERENCES_H_
#define QXJ_CODECS_HTML_REFERENCES_H_

#include <cstdint>

namespace qxj {

// Decodes the n units or bytes at `in` into `out`, which has room for
// DecodedUnitsBound(n) units or DecodedUtf8Bound(n) bytes, and returns how many it
// wrote. UTF-8 gives -1 where a reference names a surrogate: those units' UTF-8 form
// is not decided by the units alone, and the caller decodes the text's units instead.
int64_t DecodeReferences(const uint16_t *in, int32_t n, uint16_t *out);
int64_t DecodeReferences(const unsigned char *in, int32_t n, unsigned char *out);

// Every step writes one unit, or at most three bytes, for the two or more it reads (one
// for a unit, a byte or a lone '&' read as itself), and the copies of runs store up to
// kDecodeStoreReach elements past what they keep.
constexpr int64_t kDecodeStoreReach = 32;
constexpr int64_t DecodedUnitsBound(int32_t n) { return static_cast<int64_t>(n) + kDecodeStoreReach; }
constexpr int64_t DecodedUtf8Bound(int32_t n) { return 2 * static_cast<int64_t>(n) + kDecodeStoreReach; }

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_REFERENCES_H_
