// The UTF-8 check that converts nothing, for callers that read valid UTF-8 in place:
// Utf8ToUtf16Length gives the number of UTF-16 units Utf8ToUtf16 would write for the
// n >= 0 bytes at `in` (any alignment), or -1 exactly when Utf8ToUtf16 would give -1.
// It reads those n bytes and nothing past them, and writes nothing the caller sees.
// Every level gives exactly the plain loop's result. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF8_LENGTH_H_
#define QXJ_SIMD_UTF8_LENGTH_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int32_t Utf8ToUtf16Length(const unsigned char *in, int32_t n);
int32_t Utf8ToUtf16LengthWith(SimdLevel level, const unsigned char *in, int32_t n);

// The check made by converting block by block into a buffer that is thrown away, at
// `level`: the plain loop's, and the form of levels without a byte shuffle.
int32_t Utf8ToUtf16LengthByConversion(SimdLevel level, const unsigned char *in, int32_t n);

// The vector form, by table lookups.
QXJ_VEC_DECLARE(int32_t Utf8LengthBlocks(const unsigned char *in, int32_t n));

}  // namespace qxj

#endif  // QXJ_SIMD_UTF8_LENGTH_H_
