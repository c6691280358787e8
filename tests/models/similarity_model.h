// The two similarity metrics over UTF-16 units, in their textbook forms. Jaro-Winkler
// distance: 1 minus the similarity, with matches inside the window max(la, lb) / 2 - 1,
// half the transpositions, and the prefix boost (up to four units, weight 0.1) when
// the Jaro score exceeds 0.7; 0 for two empty texts, 1 when one is empty or nothing
// matches. Levenshtein distance: the optimal-string-alignment edit distance (a swap of
// neighbours is one edit) divided by the shorter length, as 1 / (shorter / distance);
// 1 when either is empty. Every double is computed in the order written here.
#ifndef QXJ_TESTS_MODELS_SIMILARITY_MODEL_H_
#define QXJ_TESTS_MODELS_SIMILARITY_MODEL_H_

#include <cstdint>
#include <vector>

namespace qxjmodel {

using Units = std::vector<uint32_t>;

double JaroWinklerDistance(const Units &a, const Units &b);
int64_t OsaDistance(const Units &a, const Units &b);
double LevenshteinDistance(const Units &a, const Units &b);

}  // namespace qxjmodel

#endif  // QXJ_TESTS_MODELS_SIMILARITY_MODEL_H_
