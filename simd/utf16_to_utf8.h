// UTF-16 (host order) to UTF-8, for the plugin's results and the reference host's
// converter alike. Utf16ToUtf8 reads the n >= 0 units at `in` (any alignment) and
// nothing past them, writes at most Utf16ToUtf8Bound(n) = 3n bytes at `out`, and
// returns the number written, or -1 when a unit is an unpaired surrogate or the result
// would be too long for a 32-bit length (then what `out` holds is unspecified). Every
// level gives exactly the plain loop's result. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF16_TO_UTF8_H_
#define QXJ_SIMD_UTF16_TO_UTF8_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out);
int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out);
int64_t Utf16ToUtf8Bound(int32_t n);

}  // namespace qxj

#endif  // QXJ_SIMD_UTF16_TO_UTF8_H_
