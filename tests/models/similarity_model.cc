// Jaro-Winkler with the two matched sequences written out, and the full edit-distance
// matrix; no shortcuts, so the models stay a second opinion on the fast paths.
#include "tests/models/similarity_model.h"

#include <algorithm>

namespace qxjmodel {

// Two metrics that share no state: one pairs equal units lying near each other and scores the
// pairs, the other takes the last cell of a table of prefix edit counts and scales it by the
// shorter length. The edit score is not capped at 1: "a" against "abc" needs two edits over length
// 1 and gives 2.
double JaroWinklerDistance(const Units &a, const Units &b) {
  const int64_t la = static_cast<int64_t>(a.size()), lb = static_cast<int64_t>(b.size());
  if (la == 0) return lb == 0 ? 0.0 : 1.0;
  if (lb == 0) return 1.0;
  const int64_t window = std::max<int64_t>(0, std::max(la, lb) / 2 - 1);
  std::vector<bool> used_a(la), used_b(lb);
  int64_t m = 0;
  for (int64_t i = 0; i < la; ++i) {
    for (int64_t j = std::max<int64_t>(0, i - window); j < std::min(i + window + 1, lb); ++j) {
      // Each unit of a takes the first free equal unit of b in its window, and a taken unit is
      // never offered again. Both flag lists therefore mark exactly m units, which lets one index
      // walk both matched sequences below.
      if (!used_b[j] && a[i] == b[j]) {
        used_a[i] = used_b[j] = true;
        ++m;
        break;
      }
    }
  }
  if (m == 0) return 1.0;
  Units seq_a, seq_b;
  for (int64_t i = 0; i < la; ++i) if (used_a[i]) seq_a.push_back(a[i]);
  for (int64_t j = 0; j < lb; ++j) if (used_b[j]) seq_b.push_back(b[j]);
  int64_t t = 0;
  for (size_t k = 0; k < seq_a.size(); ++k) t += seq_a[k] != seq_b[k];
  const double dm = static_cast<double>(m);
  // For "MARTHA" and "MARHTA", m is 6 and t is 2 (T and H out of order), so jaro is (1 + 1 + 5/6)
  // / 3, about 0.944.
  const double jaro = ((dm / static_cast<double>(la) + dm / static_cast<double>(lb)) +
                       static_cast<double>(m - t / 2) / dm) / 3.0;
  double sim = jaro;
  if (jaro > 0.7) {
    const int64_t limit = std::min<int64_t>({4, la, lb});
    int64_t l = 0;
    while (l < limit && a[l] == b[l]) ++l;
    if (l > 0) sim = (static_cast<double>(l) * 0.1) * (1.0 - jaro) + jaro;
  }
  return 1.0 - sim;
}

int64_t OsaDistance(const Units &a, const Units &b) {
  const size_t la = a.size(), lb = b.size();
  // One flat matrix of (la + 1) x (lb + 1) cells, d(i, j) the distance of the prefixes.
  std::vector<int32_t> cells((la + 1) * (lb + 1));
  auto d = [&](size_t i, size_t j) -> int32_t & { return cells[i * (lb + 1) + j]; };
  for (size_t i = 0; i <= la; ++i) d(i, 0) = static_cast<int32_t>(i);
  for (size_t j = 0; j <= lb; ++j) d(0, j) = static_cast<int32_t>(j);
  for (size_t i = 1; i <= la; ++i) {
    for (size_t j = 1; j <= lb; ++j) {
      const int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d(i, j) = std::min({d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + cost});
      // Turns "ab" into "ba" at the cost of one edit, d(0, 0) + 1, instead of two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d(i, j) = std::min(d(i, j), d(i - 2, j - 2) + cost);
    }
  }
  return d(la, lb);
}

double LevenshteinDistance(const Units &a, const Units &b) {
  if (a.empty() || b.empty()) return 1.0;
  const double shorter = static_cast<double>(std::min(a.size(), b.size()));
  // Equal texts have distance 0: the inner division gives infinity and the result is 0. The early
  // return keeps 0 / 0 out.
  return 1.0 / (shorter / static_cast<double>(OsaDistance(a, b)));
}

}  // namespace qxjmodel
