// Bit masks of a block of up to 64 bytes, bit k for byte k, for the rewriting methods
// that walk their input by such blocks.
//
// TagBracketMask(s, len): the bytes that are '<' or '>'.
// ClassifySqlBlock(s, len): the delimiters (0x00..0x20, 0x80..0xFF, '(', ')', ',', ';'),
// the quotes (' and ") and the letters that may start a boolean word (t, T, f, F).
//
// len is 0 to 64; only the len bytes at s are read. Every level gives exactly the plain
// loop's masks. (Conventions: simd/simd.h.)
#ifndef QXJ_FORMAT_BYTE_CLASS_KERNELS_H_
#define QXJ_FORMAT_BYTE_CLASS_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

struct SqlBlockMasks {
  uint64_t delimiters;
  uint64_t quotes;
  uint64_t letters;
};

uint64_t TagBracketMaskWith(SimdLevel level, const unsigned char *s, int32_t len);
SqlBlockMasks ClassifySqlBlockWith(SimdLevel level, const unsigned char *s, int32_t len);

// The vector forms, for whole blocks of 64 bytes.
QXJ_VEC_DECLARE(uint64_t TagBracketMask64(const unsigned char *s));
QXJ_VEC_DECLARE(SqlBlockMasks ClassifySqlBlock64(const unsigned char *s));

}  // namespace qxj

#endif  // QXJ_FORMAT_BYTE_CLASS_KERNELS_H_
