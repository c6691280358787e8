// Percent-encoding and decoding over buffers.
// EncodeURL writes the text of each of the n bytes at `in`: letters, digits and
// "!*-.@_" as themselves, the space and "+" as options AND 3 chooses (0 and 3: "%20"
// and "+", 1: "+" and "%2B", 2: "%20" and "%2B"), every other byte as "%" and two
// upper-case digits. `out` must have room for EncodeURLBound(n) bytes, which may all be
// written to; the returned count is the length of the text.
// DecodeURL turns "%" and the next two bytes into one byte (a digit that is missing or
// not hexadecimal counts as 0) and copies every other byte, "+" as a space when
// plus_as_space. `out` has room for DecodeURLBound(n) bytes, which may all be written
// to. Neither reads anything after the n input bytes, and every level gives exactly
// the plain loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_URL_KERNELS_H_
#define QXJ_CODECS_URL_KERNELS_H_

#include <cstdint>

#include "frame/limits.h"
#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// Three bytes per input byte at most, and the vector stores' overhang after that.
constexpr int64_t EncodeURLBound(int32_t n) { return 3 * static_cast<int64_t>(n) + kURLEncodeSlack; }
// Decoding never lengthens the data.
constexpr int64_t DecodeURLBound(int32_t n) { return n; }

int32_t EncodeURL(const unsigned char *in, int32_t n, int32_t options, unsigned char *out);
int32_t DecodeURL(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out);

int32_t EncodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, int32_t options,
                      unsigned char *out);
int32_t DecodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, bool plus_as_space,
                      unsigned char *out);

// The vector forms' whole blocks from in + i on: each returns how far into `in` it got
// (for the decoder, past any digits its last escape took), *p the output position it
// reached; the plain loops, or a level of fewer lanes, go on from there.
QXJ_VEC_DECLARE(int64_t EncodeURLBlocks(const unsigned char *in, int32_t n, int64_t i,
                                        int32_t options, unsigned char **p));
QXJ_VEC_DECLARE(int64_t DecodeURLBlocks(const unsigned char *in, int32_t n, int64_t i,
                                        bool plus_as_space, unsigned char **p));

}  // namespace qxj

#endif  // QXJ_CODECS_URL_KERNELS_H_
