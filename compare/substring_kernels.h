// Counting a byte string of two bytes or more in another: the non-overlapping
// occurrences of x (m bytes) in s (n bytes), leftmost first, so that after a match the
// search goes on m bytes further. 0 when m is below 2 or above n. Every level gives
// exactly the count of the plain loop, and nothing outside s and x is read.
// (Conventions: simd/simd.h.)
#ifndef QXJ_COMPARE_SUBSTRING_KERNELS_H_
#define QXJ_COMPARE_SUBSTRING_KERNELS_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

int64_t CountOccurrences(const unsigned char *s, int32_t n, const unsigned char *x, int32_t m);
int64_t CountOccurrencesWith(SimdLevel level, const unsigned char *s, int32_t n,
                             const unsigned char *x, int32_t m);

}  // namespace qxj

#endif  // QXJ_COMPARE_SUBSTRING_KERNELS_H_
