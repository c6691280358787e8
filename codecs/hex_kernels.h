// Hexadecimal digits over buffers. EncodeHex writes the two upper-case digits of each
// of the n bytes at `in`, high digit first, into the 2n bytes at `out`. DecodeHex reads
// k pairs of characters (2k bytes) and writes k bytes, 16 times the value of the first
// plus the value of the second, where 0-9, A-F and a-f count as digits and any other
// character as 0. Nothing outside the buffers is touched, and every level gives exactly
// the plain loop's bytes.
#ifndef QXJ_CODECS_HEX_KERNELS_H_
#define QXJ_CODECS_HEX_KERNELS_H_

#include <cstdint>

#include "codecs/codec_simd.h"

namespace qxj {

// With the best level of this processor.
void EncodeHex(const unsigned char *in, int32_t n, unsigned char *out);
void DecodeHex(const unsigned char *in, int32_t k, unsigned char *out);

// With the given level, which the processor must support.
void EncodeHexWith(CodecSimd level, const unsigned char *in, int32_t n, unsigned char *out);
void DecodeHexWith(CodecSimd level, const unsigned char *in, int32_t k, unsigned char *out);

}  // namespace qxj

#endif  // QXJ_CODECS_HEX_KERNELS_H_
