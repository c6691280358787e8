// The yEnc byte rule over a buffer: every byte becomes itself minus 42 (modulo 256),
// "=" and the byte after it become that byte minus 106, and a final "=" decodes as if
// a zero byte followed it (to 0x96). `in` holds n bytes and nothing after them is
// read; `out` has room for DecodeYEncBound(n) bytes, which may all be written to
// although only the returned count is the result. Every level gives exactly the plain
// loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_YDECODE_KERNELS_H_
#define QXJ_CODECS_YDECODE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// Decoding never lengthens the data.
constexpr int64_t DecodeYEncBound(int32_t n) { return n; }

int32_t DecodeYEnc(const unsigned char *in, int32_t n, unsigned char *out);
int32_t DecodeYEncWith(SimdLevel level, const unsigned char *in, int32_t n,
                       unsigned char *out);

// The vector form's whole blocks from in + i on: returns how far into `in` it decoded,
// *p the output position it reached; the plain loop, or a level of fewer lanes, goes on
// from there.
QXJ_VEC_DECLARE(int64_t DecodeYEncBlocks(const unsigned char *in, int32_t n, int64_t i,
                                         unsigned char **p));

}  // namespace qxj

#endif  // QXJ_CODECS_YDECODE_KERNELS_H_
