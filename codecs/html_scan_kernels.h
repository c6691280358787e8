// The HTML codecs' scans: for what an HTML text may hold as it stands, and for the
// '&'s that may start references.
//
// HtmlReadyLength(in, n): how many of the n bytes at `in` come before the first one an
// HTML text may not hold as it stands: 0x00, 0x80..0xFF, '"', '&', '\'', '<' or '>'
// (n when there is none).
//
// AmpersandBits(in, n, bits): where the '&'s are among n <= kAmpersandChunk bytes or
// UTF-16 units: bit k % 64 of bits[k / 64] is set where in[k] is '&'. It writes the
// words up to the one holding bit n - 1, and nothing past them.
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

constexpr int32_t kAmpersandChunk = 256;
void AmpersandBits(const unsigned char *in, int32_t n, uint64_t *bits);
void AmpersandBits(const uint16_t *in, int32_t n, uint64_t *bits);
void AmpersandBitsWith(SimdLevel level, const unsigned char *in, int32_t n, uint64_t *bits);
void AmpersandBitsWith(SimdLevel level, const uint16_t *in, int32_t n, uint64_t *bits);

// The vector forms' whole blocks; each returns how far it got, and the plain loop
// goes on from there. AmpersandBlocks writes whole words, of 64 elements each.
QXJ_VEC_DECLARE(int32_t HtmlReadyBlocks(const unsigned char *in, int32_t n));
QXJ_VEC_DECLARE(int32_t AmpersandBlocks(const unsigned char *in, int32_t n, uint64_t *bits));
QXJ_VEC_DECLARE(int32_t AmpersandBlocks(const uint16_t *in, int32_t n, uint64_t *bits));

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_SCAN_KERNELS_H_
