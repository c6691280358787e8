// Pieces of the quoted-printable encoder over buffers.
// LiteralRun: the length of the run of bytes at the start of a buffer that are written
// as themselves, printable ASCII (33 to 126) other than "="; nothing past the n bytes
// at `in` is read.
// CopiedRun: for the decoder, the length of the run at the start of a buffer of bytes
// other than "=", CR and LF, which it copies unchanged; nothing past n is read.
// EncodeBlock: encodes the longest run of at most 16 bytes from the start of `in` (16
// bytes readable; `next` is the byte after them, or -1 at the end of the input) that
// holds no CR or LF, does not end in TAB or SPACE followed by CR or LF, and whose text
// fits in `budget` columns: literal bytes, TAB and SPACE as themselves, every other
// byte as "=" and two upper-case digits. It returns the bytes taken (0 if none) and
// sets *written to the length of their text; up to 64 bytes at `out` may be written.
// Such a run is what the encoder would write byte by byte with no line break, as long
// as no white space is pending before it.
// Every level gives the plain loop's results. (Conventions: simd/simd.h; the runs write
// nothing, and the block step writes into kEncodeBlockBound bytes.)
#ifndef QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_
#define QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// The most the block step writes: a whole vector store per group of four, past the
// 48 bytes of text that sixteen escaped bytes make.
constexpr int64_t kEncodeBlockBound = 64;

int32_t LiteralRun(const unsigned char *in, int32_t n);
int32_t CopiedRun(const unsigned char *in, int32_t n);
int32_t LiteralRunWith(SimdLevel level, const unsigned char *in, int32_t n);
int32_t CopiedRunWith(SimdLevel level, const unsigned char *in, int32_t n);

// The block step is worth taking from SSSE3 up and with NEON; below that
// EncodeBlockWith runs the plain loop. EncodeBlockFor picks the level's step once, for
// a caller that takes one block after another.
bool EncodeBlockIsFast(SimdLevel level);
int32_t EncodeBlockWith(SimdLevel level, const unsigned char *in, int next, int32_t budget,
                        unsigned char *out, int32_t *written);
using EncodeBlockStep = int32_t (*)(const unsigned char *in, int next, int32_t budget,
                                    unsigned char *out, int32_t *written);
EncodeBlockStep EncodeBlockFor(SimdLevel level);

// The block step's vector form, of one 16-byte block.
QXJ_VEC_BLOCK16_DECLARE(int32_t EncodeQPBlock(const unsigned char *in, int next, int32_t budget,
                                              unsigned char *out, int32_t *written));

// The runs' vector forms: whole blocks of the run, returning where the run ends or
// how far they got; the plain loops go on from there.
QXJ_VEC_DECLARE(int32_t LiteralRunBlocks(const unsigned char *in, int32_t n));
QXJ_VEC_DECLARE(int32_t CopiedRunBlocks(const unsigned char *in, int32_t n));

}  // namespace qxj

#endif  // QXJ_CODECS_QUOTED_PRINTABLE_KERNELS_H_
