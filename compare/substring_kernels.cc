// The plain loop is two-way matching: linear time whatever the needle. The vector
// blocks (substring_kernels_vec.cc, one algorithm for every level) test a whole block
// of window starts at once against the needle's first and
// last byte and compare the middle only where both fit, which on text leaves a
// handful of candidates per block. A needle whose first and last bytes keep passing
// while its middle does not (a run of one letter in a run of the same) would make
// that quadratic, so once the failed comparisons have cost more than the bytes
// scanned the rest goes to the plain loop, which continues the count exactly: the
// only state between windows is where the next match may start.
#include "compare/substring_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>


namespace qxj {
namespace {

using Byte = unsigned char;

// Start (less one) of the maximal suffix of x under the byte order, or under its
// reverse, and that suffix's period.
void MaximalSuffix(const Byte *x, int64_t m, bool reverse, int64_t *start, int64_t *period) {
  int64_t ms = -1, j = 0, k = 1, p = 1;
  while (j + k < m) {
    const Byte a = x[j + k];
    const Byte b = x[ms + k];
    if (reverse ? a > b : a < b) {
      j += k;
      k = 1;
      p = j - ms;
    } else if (a == b) {
      if (k != p) {
        ++k;
      } else {
        j += p;
        k = 1;
      }
    } else {
      ms = j;
      j = ms + 1;
      k = p = 1;
    }
  }
  *start = ms;
  *period = p;
}

// Two-way matching, for n >= m >= 1. While nothing is known about the window, memchr
// jumps to the next window whose last byte fits; each such scan starts past the end of
// the window before, so the scans never overlap.
int64_t PlainCount(const Byte *s, int64_t n, const Byte *x, int64_t m) {
  if (m > n) return 0;
  int64_t ms1, p1, ms2, p2;
  MaximalSuffix(x, m, false, &ms1, &p1);
  MaximalSuffix(x, m, true, &ms2, &p2);
  const int64_t ell = ms1 > ms2 ? ms1 : ms2;  // the left half is x[0..ell]
  int64_t period = ms1 > ms2 ? p1 : p2;
  const bool periodic = std::memcmp(x, x + period, static_cast<size_t>(ell + 1)) == 0;
  if (!periodic) period = std::max(ell + 1, m - ell - 1) + 1;

  const Byte tail = x[m - 1];
  const int64_t last = n - m;
  int64_t count = 0;
  int64_t j = 0;
  int64_t memory = -1;  // x[0..memory] is known to match the window
  while (j <= last) {
    if (memory < 0 && s[j + m - 1] != tail) {
      const void *hit = std::memchr(s + j + m - 1, tail, static_cast<size_t>(last - j + 1));
      if (hit == nullptr) break;
      j = static_cast<const Byte *>(hit) - s - (m - 1);
    }
    int64_t i = std::max(ell, memory) + 1;
    while (i < m && x[i] == s[i + j]) ++i;
    if (i < m) {
      j += i - ell;
      memory = -1;
      continue;
    }
    i = ell;
    while (i > memory && x[i] == s[i + j]) --i;
    if (i <= memory) {
      ++count;
      j += m;  // matches never overlap
      memory = -1;
    } else {
      j += period;
      memory = periodic ? m - period - 1 : -1;
    }
  }
  return count;
}

// The plain loop from `next` on, for what no full block reaches; `next` must not lie
// inside a block already taken.
int64_t Finish(const SubstringSearch &q) {
  return q.count + (q.next < q.n ? PlainCount(q.s + q.next, q.n - q.next, q.x, q.m) : 0);
}

int64_t CountBlocksWith(SimdLevel level, SubstringSearch *q) {
  switch (level) {
    QXJ_VEC_CASES(CountOccurrencesBlocks(q))
    default: return 0;
  }
}

}  // namespace

bool TakeSubstringCandidates(SubstringSearch *q, int64_t base, uint64_t mask) {
  if (q->next > base) mask = q->next - base >= 64 ? 0 : mask & (~uint64_t{0} << (q->next - base));
  while (mask != 0) {
    const int64_t p = base + std::countr_zero(mask);
    mask &= mask - 1;
    if (p < q->next) continue;
    // The byte after the first settles most candidates without a call.
    if (q->s[p + 1] == q->x[1] &&
        (q->m <= 3 || std::memcmp(q->s + p + 2, q->x + 2, static_cast<size_t>(q->m - 3)) == 0)) {
      ++q->count;
      q->next = p + q->m;
    } else {
      q->wasted += q->m;
    }
  }
  // Too many false candidates for the bytes scanned so far.
  return q->wasted > base + 4096;
}

int64_t CountOccurrencesWith(SimdLevel level, const unsigned char *s, int32_t n,
                             const unsigned char *x, int32_t m) {
  if (m < 2 || m > n) return 0;
  SubstringSearch q{s, n, x, m};
  const int64_t p = CountBlocksWith(level, &q);
  q.next = std::max(q.next, p);
  return Finish(q);
}

int64_t CountOccurrences(const unsigned char *s, int32_t n, const unsigned char *x, int32_t m) {
  return CountOccurrencesWith(BestSimdLevel(), s, n, x, m);
}

}  // namespace qxj
