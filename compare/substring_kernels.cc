// The plain loop is two-way matching: linear time whatever the needle. The vector
// forms test a whole block of window starts at once against the needle's first and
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

#include "simd/simd.h"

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

// The state a vector form carries from block to block.
struct Search {
  const Byte *s;
  int64_t n;
  const Byte *x;
  int64_t m;
  int64_t next = 0;    // where the next match may start
  int64_t count = 0;
  int64_t wasted = 0;  // bytes of failed middle comparisons

  // Takes the candidate window starts base + (set bits of `mask`), lowest first.
  void Take(int64_t base, uint64_t mask) {
    if (next > base) mask = next - base >= 64 ? 0 : mask & (~uint64_t{0} << (next - base));
    while (mask != 0) {
      const int64_t p = base + std::countr_zero(mask);
      mask &= mask - 1;
      if (p < next) continue;
      // The byte after the first settles most candidates without a call.
      if (s[p + 1] == x[1] &&
          (m <= 3 || std::memcmp(s + p + 2, x + 2, static_cast<size_t>(m - 3)) == 0)) {
        ++count;
        next = p + m;
      } else {
        wasted += m;
      }
    }
  }
  // Too many false candidates for the bytes scanned so far.
  bool Degenerate(int64_t scanned) const { return wasted > scanned + 4096; }
  // The plain loop from `next` on, for what no full block reaches; `next` must not lie
  // inside a block already taken.
  int64_t Finish() const { return count + (next < n ? PlainCount(s + next, n - next, x, m) : 0); }
};

#if defined(QXJ_SIMD_X86)

int64_t Sse2Count(const Byte *s, int64_t n, const Byte *x, int64_t m) {
  Search q{s, n, x, m};
  const __m128i first = _mm_set1_epi8(static_cast<char>(x[0]));
  const __m128i lastb = _mm_set1_epi8(static_cast<char>(x[m - 1]));
  const int64_t last = n - m;  // the last window start
  int64_t p = 0;
  for (; p + 15 <= last; p += 16) {
    const __m128i a = _mm_cmpeq_epi8(Load16(s + p), first);
    const __m128i b = _mm_cmpeq_epi8(Load16(s + p + m - 1), lastb);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
    if (mask != 0) {
      q.Take(p, mask);
      if (q.Degenerate(p)) {
        p += 16;
        break;
      }
    }
  }
  q.next = std::max(q.next, p);
  return q.Finish();
}

QXJ_TARGET_AVX2 int64_t Avx2Count(const Byte *s, int64_t n, const Byte *x, int64_t m) {
  Search q{s, n, x, m};
  const __m256i first = _mm256_set1_epi8(static_cast<char>(x[0]));
  const __m256i lastb = _mm256_set1_epi8(static_cast<char>(x[m - 1]));
  const int64_t last = n - m;
  int64_t p = 0;
  // Two blocks a turn: on text most pairs hold no candidate at all.
  for (; p + 63 <= last; p += 64) {
    const __m256i a0 = _mm256_cmpeq_epi8(Load32(s + p), first);
    const __m256i b0 = _mm256_cmpeq_epi8(Load32(s + p + m - 1), lastb);
    const __m256i a1 = _mm256_cmpeq_epi8(Load32(s + p + 32), first);
    const __m256i b1 = _mm256_cmpeq_epi8(Load32(s + p + 32 + m - 1), lastb);
    const __m256i c0 = _mm256_and_si256(a0, b0);
    const __m256i c1 = _mm256_and_si256(a1, b1);
    if (_mm256_testz_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(c0, c1))) continue;
    const uint64_t mask =
        static_cast<uint32_t>(_mm256_movemask_epi8(c0)) |
        (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(c1))) << 32);
    q.Take(p, mask);
    if (q.Degenerate(p)) {
      p += 64;
      break;
    }
  }
  q.next = std::max(q.next, p);
  return q.Finish();
}

#endif  // QXJ_SIMD_X86

#if defined(QXJ_SIMD_NEON)

int64_t NeonCount(const Byte *s, int64_t n, const Byte *x, int64_t m) {
  Search q{s, n, x, m};
  const uint8x16_t first = vdupq_n_u8(x[0]);
  const uint8x16_t lastb = vdupq_n_u8(x[m - 1]);
  const int64_t last = n - m;
  int64_t p = 0;
  for (; p + 15 <= last; p += 16) {
    const uint8x16_t c =
        vandq_u8(vceqq_u8(Load16(s + p), first), vceqq_u8(Load16(s + p + m - 1), lastb));
    if (!AnyLane(c)) continue;
    q.Take(p, MoveMask16(c));
    if (q.Degenerate(p)) {
      p += 16;
      break;
    }
  }
  q.next = std::max(q.next, p);
  return q.Finish();
}

#endif  // QXJ_SIMD_NEON

}  // namespace

int64_t CountOccurrencesWith(SimdLevel level, const unsigned char *s, int32_t n,
                             const unsigned char *x, int32_t m) {
  if (m < 2 || m > n) return 0;
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return Avx2Count(s, n, x, m);
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return Sse2Count(s, n, x, m);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return NeonCount(s, n, x, m);
#endif
    default: return PlainCount(s, n, x, m);
  }
}

int64_t CountOccurrences(const unsigned char *s, int32_t n, const unsigned char *x, int32_t m) {
  return CountOccurrencesWith(BestSimdLevel(), s, n, x, m);
}

}  // namespace qxj
