// Bit-parallel forms of the two similarity metrics, giving exactly the results of
// similarity_reference.h with memory linear in the lengths and no distance matrix.
// Both return false, leaving *out untouched, only when their working memory cannot be
// had; callers then fall back to the reference forms, so the limits and failures of
// those stay the only ones a caller can see. Lengths below 0 are taken as 0.
//
// The Jaro matching keeps b's positions as 64-bit masks per unit and takes the leftmost
// free one inside the window with one mask operation; it runs in time linear in la + lb.
// The edit distance sets the common prefix and suffix aside, which leaves the distance as
// it was, then runs Hyyro's bit-vector recurrence for the optimal-string-alignment
// distance over the rest, 64 units per word.
//
// When b (Jaro) or the shorter remaining text (edit distance) is at most 64 units, one
// word holds it and its masks live on the stack: these calls allocate nothing and always
// succeed.
#ifndef QXJ_COMPARE_SIMILARITY_FAST_H_
#define QXJ_COMPARE_SIMILARITY_FAST_H_

#include <cstdint>

#include "compare/similarity_reference.h"

namespace qxj {

bool JaroCountsFast(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                    JaroCounts *out);
bool JaroCountsFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                    JaroCounts *out);

bool OsaDistanceFast(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                     int32_t *distance);
bool OsaDistanceFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                     int32_t *distance);

}  // namespace qxj

#endif  // QXJ_COMPARE_SIMILARITY_FAST_H_
