// The yEnc byte rule over a buffer: every byte becomes itself minus 42 (modulo 256),
// "=" and the byte after it become that byte minus 106, and a final "=" decodes as if
// a zero byte followed it (to 0x96). `in` holds n bytes and nothing after them is
// read; `out` has room for n bytes, which may all be written to although only the
// returned count is the result. Every level gives exactly the plain loop's bytes.
#ifndef QXJ_CODECS_YDECODE_KERNELS_H_
#define QXJ_CODECS_YDECODE_KERNELS_H_

#include <cstdint>

#include "codecs/codec_simd.h"

namespace qxj {

// With the best level of this processor.
int32_t DecodeYEnc(const unsigned char *in, int32_t n, unsigned char *out);

// With the given level, which the processor must support.
int32_t DecodeYEncWith(CodecSimd level, const unsigned char *in, int32_t n,
                       unsigned char *out);

}  // namespace qxj

#endif  // QXJ_CODECS_YDECODE_KERNELS_H_
