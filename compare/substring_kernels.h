// Counting a byte string of two bytes or more in another: the non-overlapping
// occurrences of x (m bytes) in s (n bytes), leftmost first, so that after a match the
// search goes on m bytes further. 0 when m is below 2 or above n. Every level gives
// exactly the count of the plain loop, and nothing outside s and x is read.
// (Conventions: simd/simd.h.)
#ifndef QXJ_COMPARE_SUBSTRING_KERNELS_H_
#define QXJ_COMPARE_SUBSTRING_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int64_t CountOccurrences(const unsigned char *s, int32_t n, const unsigned char *x, int32_t m);
int64_t CountOccurrencesWith(SimdLevel level, const unsigned char *s, int32_t n,
                             const unsigned char *x, int32_t m);

// The state the vector form carries from block to block: the next start a match may
// have, the count so far, and the bytes of failed middle comparisons.
struct SubstringSearch {
  const unsigned char *s;
  int64_t n;
  const unsigned char *x;
  int64_t m;
  int64_t next = 0;
  int64_t count = 0;
  int64_t wasted = 0;
};

// Takes the candidate window starts base + (set bits of `mask`), lowest first; true
// when the false ones have cost more than the bytes scanned, and the rest should go to
// the plain loop.
bool TakeSubstringCandidates(SubstringSearch *q, int64_t base, uint64_t mask);

// The vector form: blocks of window starts tested against the needle's first and last
// byte; returns where it stopped.
QXJ_VEC_DECLARE(int64_t CountOccurrencesBlocks(SubstringSearch *q));

}  // namespace qxj

#endif  // QXJ_COMPARE_SUBSTRING_KERNELS_H_
