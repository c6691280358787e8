// Percent-encoding and decoding over buffers.
// EncodeURL writes the text of each of the n bytes at `in`: letters, digits and
// "!*-.@_" as themselves, the space and "+" as options AND 3 chooses (0 and 3: "%20"
// and "+", 1: "+" and "%2B", 2: "%20" and "%2B"), every other byte as "%" and two
// upper-case digits. `out` must have room for 3n + 10 bytes, which may all be written
// to; the returned count is the length of the text.
// DecodeURL turns "%" and the next two bytes into one byte (a digit that is missing or
// not hexadecimal counts as 0) and copies every other byte, "+" as a space when
// plus_as_space. `out` has room for n bytes, which may all be written to.
// Neither reads anything after the n input bytes, and every level gives exactly the
// plain loop's bytes.
#ifndef QXJ_CODECS_URL_KERNELS_H_
#define QXJ_CODECS_URL_KERNELS_H_

#include <cstdint>

#include "codecs/codec_simd.h"

namespace qxj {

// Room the encoder needs past three bytes per input byte.
constexpr int64_t kURLEncodeSlack = 10;

// With the best level of this processor.
int32_t EncodeURL(const unsigned char *in, int32_t n, int32_t options, unsigned char *out);
int32_t DecodeURL(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out);

// With the given level, which the processor must support.
int32_t EncodeURLWith(CodecSimd level, const unsigned char *in, int32_t n, int32_t options,
                      unsigned char *out);
int32_t DecodeURLWith(CodecSimd level, const unsigned char *in, int32_t n, bool plus_as_space,
                      unsigned char *out);

}  // namespace qxj

#endif  // QXJ_CODECS_URL_KERNELS_H_
