// Textbook Jaro-Winkler and optimal-string-alignment distance; see the header.
#include "compare/similarity_reference.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/scratch_buffer.h"

namespace qxj {
namespace {

// The quotients of the scores of short pairs, made at compile time by the same
// correctly rounded divisions the scores make at run time: k / n, for the three terms
// of a Jaro score, and 1.0 / (n / k), an edit distance's ratio. Read from here, a
// short pair's score is ready one division (Jaro) or two (the edit distance) earlier.
constexpr int32_t kTableUnits = 16;
// Both indices run from 0 to kTableUnits inclusive, hence the + 1. Row n = 0 keeps its zeros,
// because MakeQuotients starts at n = 1 and never divides by 0.
struct Quotients {
  double over[kTableUnits + 1][kTableUnits + 1];   // [n][k] = k / n
  double ratio[kTableUnits + 1][kTableUnits + 1];  // [n][k] = 1.0 / (n / k)
};
// k runs past n because an edit distance may exceed the shorter length: lengths 2 and 10 at
// distance 9 read ratio[2][9] = 4.5.
constexpr Quotients MakeQuotients() {
  Quotients t{};
  for (int32_t n = 1; n <= kTableUnits; ++n) {
    const double dn = static_cast<double>(n);
    for (int32_t k = 0; k <= kTableUnits; ++k) {
      const double dk = static_cast<double>(k);
      t.over[n][k] = dk / dn;
      // n / 0 is infinite, and 1.0 over it 0.0: division by 0 is no constant expression.
      t.ratio[n][k] = k == 0 ? 0.0 : 1.0 / (dn / dk);
    }
  }
  return t;
}
constexpr Quotients kQuotients = MakeQuotients();

}  // namespace

// Lengths 6 and 4 give 6 / 2 - 1 = 2. When the longer length is 3 or less the window is 0, so a
// unit can match only at its own index.
int32_t JaroMatchWindow(int32_t la, int32_t lb) {
  const int32_t w = std::max(la, lb) / 2 - 1;
  return w < 0 ? 0 : w;
}

// For MARTHA and MARHTA, m = 6 and two pairs differ, so kept = 5 and jaro = (1 + 1 + 5/6) / 3,
// about 0.944. The shared prefix of 3 lifts it by 0.3 * 0.056 to about 0.961, a distance of about
// 0.039.
double JaroWinklerDistanceOf(int32_t la, int32_t lb, const JaroCounts &counts, int32_t prefix) {
  const int32_t m = counts.matches;
  // This also keeps m = 0 away from the division kept / m below.
  if (m == 0) return 1.0;
  const int32_t kept = m - counts.transpositions / 2;
  double jaro;
  // m cannot exceed either length and kept cannot exceed m, so testing the lengths bounds every
  // index. Both branches add the terms in the same order; another order could round differently
  // and make the two disagree.
  if (la <= kTableUnits && lb <= kTableUnits) {
    jaro = ((kQuotients.over[la][m] + kQuotients.over[lb][m]) + kQuotients.over[m][kept]) / 3.0;
  } else {
    const double dm = static_cast<double>(m);
    jaro = ((dm / static_cast<double>(la) + dm / static_cast<double>(lb)) +
            static_cast<double>(kept) / dm) /
           3.0;
  }
  double similarity = jaro;
  if (jaro > 0.7 && prefix != 0) {
    similarity = (static_cast<double>(prefix) * 0.1) * (1.0 - jaro) + jaro;
  }
  return 1.0 - similarity;
}

namespace {

// The first pass pairs units greedily and flags both sides; the second walks the flags to count
// pairs that differ in order. Its time grows with la times the window.
template <class Unit>
bool TextbookJaroCounts(const Unit *a, int32_t la, const Unit *b, int32_t lb, JaroCounts *out,
                        int64_t *failed_bytes) {
  JaroCounts counts;
  if (la <= 0 || lb <= 0) {
    *out = counts;
    return true;
  }
  const int32_t w = JaroMatchWindow(la, lb);

  // The matching relies on both arrays starting as zeros, since a zero flag means the unit is
  // free.
  ScratchBuffer flags_a_buffer(la);
  if (!flags_a_buffer.ok()) {
    *failed_bytes = la;
    return false;
  }
  ScratchBuffer flags_b_buffer(lb);
  if (!flags_b_buffer.ok()) {
    *failed_bytes = lb;
    return false;
  }
  unsigned char *flags_a = flags_a_buffer.data();
  unsigned char *flags_b = flags_b_buffer.data();

  for (int32_t i = 0; i < la; ++i) {
    // In 64 bits: i + w + 1 can pass INT32_MAX for the longest texts.
    const int64_t start = std::max<int64_t>(0, int64_t{i} - w);
    // The end is exclusive. Where a runs far past b the range is empty: with la = 10, lb = 3 and w
    // = 4, i = 8 gives start 4 and end 3.
    const int64_t end = std::min<int64_t>(int64_t{i} + w + 1, lb);
    for (int64_t j = start; j < end; ++j) {
      if (flags_b[j] == 0 && a[i] == b[j]) {
        flags_a[i] = 1;
        flags_b[j] = 1;
        ++counts.matches;
        break;
      }
    }
  }

  // Each match set one flag on each side, so both arrays hold the same number of set flags. That
  // is why the inner scan for k needs no test against lb.
  if (counts.matches != 0) {
    int32_t k = 0;
    for (int32_t i = 0; i < la; ++i) {
      if (flags_a[i] == 0) continue;
      while (flags_b[k] == 0) ++k;
      if (a[i] != b[k]) ++counts.transpositions;
      ++k;
    }
  }
  *out = counts;
  return true;
}

template <class Unit>
int32_t SharedLeadingUnits(const Unit *a, int32_t la, const Unit *b, int32_t lb) {
  // A negative length makes p negative, so the loop does not run and the result is 0.
  const int32_t p = std::min({int32_t{4}, la, lb});
  int32_t l = 0;
  while (l < p && a[l] == b[l]) ++l;
  return l;
}

template <class Unit>
double JaroWinklerScore(const Unit *a, int32_t la, const Unit *b, int32_t lb,
                        const JaroCounts &counts) {
  return JaroWinklerDistanceOf(la, lb, counts, JaroWinklerPrefix(a, la, b, lb));
}

}  // namespace

bool JaroCountsReference(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                         JaroCounts *out, int64_t *failed_bytes) {
  return TextbookJaroCounts(a, la, b, lb, out, failed_bytes);
}
bool JaroCountsReference(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                         JaroCounts *out, int64_t *failed_bytes) {
  return TextbookJaroCounts(a, la, b, lb, out, failed_bytes);
}

int32_t JaroWinklerPrefix(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb) {
  return SharedLeadingUnits(a, la, b, lb);
}
int32_t JaroWinklerPrefix(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb) {
  return SharedLeadingUnits(a, la, b, lb);
}

double JaroWinklerDistanceFromCounts(const uint16_t *a, int32_t la, const uint16_t *b,
                                     int32_t lb, const JaroCounts &counts) {
  return JaroWinklerScore(a, la, b, lb, counts);
}
double JaroWinklerDistanceFromCounts(const uint32_t *a, int32_t la, const uint32_t *b,
                                     int32_t lb, const JaroCounts &counts) {
  return JaroWinklerScore(a, la, b, lb, counts);
}

int64_t OsaMatrixBytes(int32_t la, int32_t lb) {
  // Each factor is at most 2^31, so the product fits in 64 bits; only the later multiplication by
  // 4 could overflow, so the test comes before it.
  const int64_t cells = (int64_t{std::max(la, 0)} + 1) * (int64_t{std::max(lb, 0)} + 1);
  if (cells > std::numeric_limits<int64_t>::max() / 4) {
    return std::numeric_limits<int64_t>::max();
  }
  return cells * 4;
}

namespace {

template <class Unit>
bool TextbookOsaDistance(const Unit *a, int32_t la, const Unit *b, int32_t lb, int32_t *distance,
                         int64_t *failed_bytes) {
  la = std::max(la, 0);
  lb = std::max(lb, 0);
  const int64_t bytes = OsaMatrixBytes(la, lb);
  // Two texts of 30000 units would need 30001 * 30001 * 4 = 3600240004 bytes and are refused here,
  // before any allocation is tried.
  if (bytes > kMaxAllocation) {
    *failed_bytes = bytes;
    return false;
  }
  ScratchBuffer matrix(bytes);
  if (!matrix.ok()) {
    *failed_bytes = bytes;
    return false;
  }
  // Row j (a prefix of b) holds the la + 1 cells D(j, 0..la).
  const int64_t row = int64_t{la} + 1;
  int32_t *d = matrix.as<int32_t>();
  auto at = [d, row](int64_t j, int64_t i) -> int32_t & { return d[j * row + i]; };

  // Turning an empty prefix into one of n units, or back, costs n edits. These edges are the base
  // of the recurrence.
  for (int32_t i = 0; i <= la; ++i) at(0, i) = i;
  for (int32_t j = 0; j <= lb; ++j) at(j, 0) = j;
  // The fill goes through all of b for one unit of a at a time. Every cell read, up to two back in
  // both directions, is then already final.
  for (int32_t i = 1; i <= la; ++i) {
    for (int32_t j = 1; j <= lb; ++j) {
      const int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int32_t v = std::min(std::min(at(j, i - 1) + 1, at(j - 1, i) + 1),
                           at(j - 1, i - 1) + cost);
      // For "ab" and "ba" the swap gives D(0, 0) + 1 = 1 instead of 2. It extends the cell before
      // both units, so a swapped pair is not edited again: "ca" to "abc" costs 3.
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        v = std::min(v, at(j - 2, i - 2) + cost);
      }
      at(j, i) = v;
    }
  }
  *distance = at(lb, la);
  return true;
}

}  // namespace

bool OsaDistanceReference(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                          int32_t *distance, int64_t *failed_bytes) {
  return TextbookOsaDistance(a, la, b, lb, distance, failed_bytes);
}
bool OsaDistanceReference(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                          int32_t *distance, int64_t *failed_bytes) {
  return TextbookOsaDistance(a, la, b, lb, distance, failed_bytes);
}

// Lengths 6 and 7 at distance 3 give 1.0 / (6 / 3) = 0.5. The distance needs its own bound, as it
// can pass 16 while the shorter length does not.
double EditDistanceRatio(int32_t la, int32_t lb, int32_t distance) {
  const int32_t shorter = std::min(la, lb);
  if (shorter <= kTableUnits && distance <= kTableUnits) return kQuotients.ratio[shorter][distance];
  return 1.0 / (static_cast<double>(shorter) / static_cast<double>(distance));
}

}  // namespace qxj
