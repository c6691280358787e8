// The HTML codecs' scan over bytes.
//
// HtmlReadyLength(in, n): how many of the n bytes at `in` come before the first one an
// HTML text may not hold as it stands: 0x00, 0x80..0xFF, '"', '&', '\'', '<' or '>'
// (n when there is none).
//
// Every level gives exactly the plain loop's results. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_HTML_SCAN_KERNELS_H_
#define QXJ_CODECS_HTML_SCAN_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int32_t HtmlReadyLength(const unsigned char *in, int32_t n);
int32_t HtmlReadyLengthWith(SimdLevel level, const unsigned char *in, int32_t n);

// The vector forms' whole blocks; each returns how far it got, and the plain loop
// goes on from there.
QXJ_VEC_DECLARE(int32_t HtmlReadyBlocks(const unsigned char *in, int32_t n));

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_SCAN_KERNELS_H_
