// The HTML codecs' scans over bytes and UTF-16 units.
//
// HtmlReadyLength(in, n): how many of the n bytes at `in` come before the first one an
// HTML text may not hold as it stands: 0x00, 0x80..0xFF, '"', '&', '\'', '<' or '>'
// (n when there is none).
//
// EncodeHtmlUnits(u, count, p, escape): the `count` units at u written from p, a unit
// below 0x80 that is not one of "&'<> as its own byte and any other through
// escape(unit, p), which writes its reference and returns the end of it; returns the end
// of what was written. Stores reach at most kHtmlUnitStoreReach bytes past the end of
// a unit's own bytes, so p needs that much room beyond the escapes' own bound.
//
// Every level gives exactly the plain loop's results. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_HTML_SCAN_KERNELS_H_
#define QXJ_CODECS_HTML_SCAN_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

inline constexpr int64_t kHtmlUnitStoreReach = 16;

using HtmlUnitEscape = char *(*)(uint16_t unit, char *p);

int32_t HtmlReadyLength(const unsigned char *in, int32_t n);
int32_t HtmlReadyLengthWith(SimdLevel level, const unsigned char *in, int32_t n);

char *EncodeHtmlUnits(const uint16_t *u, int64_t count, char *p, HtmlUnitEscape escape);
char *EncodeHtmlUnitsWith(SimdLevel level, const uint16_t *u, int64_t count, char *p,
                          HtmlUnitEscape escape);

// The vector forms' whole blocks; each returns how far it got, and the plain loop
// goes on from there.
QXJ_VEC_DECLARE(int32_t HtmlReadyBlocks(const unsigned char *in, int32_t n));
QXJ_VEC_DECLARE(int64_t EncodeHtmlUnitBlocks(const uint16_t *u, int64_t count, char **p,
                                             HtmlUnitEscape escape));

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_SCAN_KERNELS_H_
