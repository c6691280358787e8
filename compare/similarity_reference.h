// Textbook forms of the two similarity metrics over 16- or 32-bit code units, kept as the
// yardstick for the fast forms in similarity_fast.h: tests and benchmarks compare the
// two, and the registered methods fall back to these when the fast forms cannot get
// memory. Units are compared by numeric value only. Lengths below 0 are taken as 0.
//
// Jaro matching: each unit of a, in order, takes the leftmost still-free equal unit of
// b within the match window; transpositions count the matched pairs that differ when
// both sides are read in order. The edit distance is the optimal-string-alignment
// distance (insert, delete, substitute, swap two adjacent units) from the full matrix.
#ifndef QXJ_COMPARE_SIMILARITY_REFERENCE_H_
#define QXJ_COMPARE_SIMILARITY_REFERENCE_H_

#include <cstdint>

namespace qxj {

struct JaroCounts {
  int32_t matches = 0;
  int32_t transpositions = 0;  // mismatched matched pairs, before halving
};

// floor(max(la, lb) / 2) - 1, at least 0.
int32_t JaroMatchWindow(int32_t la, int32_t lb);

// Matches and transpositions, with one zero-filled flag byte per unit of a and of b.
// False when a flag array cannot be allocated; *failed_bytes is then its size (la for
// a's array, lb for b's) and *out is untouched.
bool JaroCountsReference(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                         JaroCounts *out, int64_t *failed_bytes);
bool JaroCountsReference(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                         JaroCounts *out, int64_t *failed_bytes);

// The number of leading units a and b share, at most 4 (and at most la and lb).
int32_t JaroWinklerPrefix(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb);
int32_t JaroWinklerPrefix(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb);

// 1.0 minus the Jaro-Winkler similarity of two non-empty texts, from their lengths, their
// counts and their JaroWinklerPrefix: the Jaro score, boosted by 0.1 per shared leading
// unit when above 0.7. It reads no unit, so a caller can let the texts go first.
double JaroWinklerDistanceOf(int32_t la, int32_t lb, const JaroCounts &counts, int32_t prefix);

// The same from the texts themselves.
double JaroWinklerDistanceFromCounts(const uint16_t *a, int32_t la, const uint16_t *b,
                                     int32_t lb, const JaroCounts &counts);
double JaroWinklerDistanceFromCounts(const uint32_t *a, int32_t la, const uint32_t *b,
                                     int32_t lb, const JaroCounts &counts);

// Bytes of the (la + 1) x (lb + 1) matrix of 32-bit cells, without wrap-around
// (saturated at INT64_MAX, which no host length can reach).
int64_t OsaMatrixBytes(int32_t la, int32_t lb);

// The optimal-string-alignment distance, from the full zero-filled matrix. False when
// the matrix exceeds 0x7FFFFFFF bytes or cannot be allocated; *failed_bytes is then
// OsaMatrixBytes(la, lb) and *distance is untouched.
bool OsaDistanceReference(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                          int32_t *distance, int64_t *failed_bytes);
bool OsaDistanceReference(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                          int32_t *distance, int64_t *failed_bytes);

// The distance divided by the shorter length (both lengths at least 1), computed as
// 1.0 / (shorter / distance): 0.0 for a distance of 0, and above 1.0 when the distance
// exceeds the shorter length.
double EditDistanceRatio(int32_t la, int32_t lb, int32_t distance);

}  // namespace qxj

#endif  // QXJ_COMPARE_SIMILARITY_REFERENCE_H_
