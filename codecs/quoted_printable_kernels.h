// The quoted-printable codec's loops over buffers, at a chosen processor level.
// DecodeQPWith decodes n bytes into out, which must hold n bytes (the result is never
// longer), and returns the length written: every line break as LF, soft breaks (with
// any junk between "=" plus white space and the line end) and invalid or cut-off
// escapes dropped, every other byte copied.
// EncodeQPWith encodes from input position i on, with `*column` the characters already
// on the current output line, writing at *at and never at or past `end`; it returns
// where it stopped and moves *at and *column on. It stops at the end of the input or
// where the room left before `end` may not hold its next step; given kEncodeRoom bytes
// or more, it takes at least one byte or writes a soft break. Every byte is written as
// itself (printable ASCII but "="; TAB and SPACE unless a line break follows) or as "="
// and two upper-case digits; every line break (CR, LF, CR LF, LF CR) as CR LF; a soft
// break "=" CR LF comes before any text that would take the line past line_length - 2
// (line_length 2 or more). The soft break after the last line is the caller's to write.
// Every level gives the plain loop's results. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_
#define QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// The room the encoder needs to take another step: the text of a block of 32 bytes, all
// escaped, a soft break in it, and what follows the soft break stored again three bytes
// on.
constexpr int64_t kEncodeRoom = 256;

int32_t DecodeQPWith(SimdLevel level, const unsigned char *in, int32_t n, unsigned char *out);
int64_t EncodeQPWith(SimdLevel level, const unsigned char *in, int32_t n, int64_t i,
                     int32_t line_length, int64_t *column, unsigned char **at,
                     const unsigned char *end);

// The vector forms. The decoder's blocks run from i to the end of the input (at SSE2,
// while a whole block remains) and stop early before a soft break padded with white
// space; they return where they stopped. The encoder's return -1 where the level or the line
// length leaves the work to the plain loop (no byte shuffle; lines shorter than 5),
// and otherwise encode to the end of the input or of the room.
QXJ_VEC_DECLARE(int64_t DecodeQPBlocks(const unsigned char *in, int32_t n, int64_t i,
                                       unsigned char **at));
QXJ_VEC_DECLARE(int64_t EncodeQPBlocks(const unsigned char *in, int32_t n, int64_t i,
                                       int32_t line_length, int64_t *column, unsigned char **at,
                                       const unsigned char *end));

}  // namespace qxj

#endif  // QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_
