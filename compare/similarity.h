// Similarity of two texts as a host double, over their UTF-16 units (so a character
// outside the Basic Multilingual Plane counts as two).
// Units are compared by exact value: no case folding, no normalisation. Nil reads as
// the empty text.
//
// JaroWinklerDistanceQXJ: 1.0 minus the Jaro-Winkler similarity; 0.0 for two empty
// texts, 1.0 when exactly one is empty or nothing matches. If its working memory cannot
// be had it raises OutOfMemoryException and returns 0.0.
//
// LevenshteinDistanceQXJ: the optimal-string-alignment distance (Levenshtein plus
// swaps of adjacent units) divided by the length of the shorter text, so it exceeds
// 1.0 when the distance is longer than that; 1.0 when either text is empty. Pairs
// whose distance matrix, 4 x (la + 1) x (lb + 1) bytes, would exceed 0x7FFFFFFF bytes
// raise OutOfMemoryException with that byte count and return 1.0, as does a failed
// allocation.
#ifndef QXJ_COMPARE_SIMILARITY_H_
#define QXJ_COMPARE_SIMILARITY_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
double jaroWinklerDistanceQXJ(REALstring a, REALstring b);
double levenshteinDistanceQXJ(REALstring a, REALstring b);
}

#endif  // QXJ_COMPARE_SIMILARITY_H_
