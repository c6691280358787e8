// Escape-start masks: which of the lanes holding an escape character really start an
// escape, when an escape also takes the lane (or two) after it. Bit j of a mask stands
// for lane j; at most 32 lanes. Internal linkage: the per-level compilations of the
// vector kernels (simd/vec.h) keep copies of their own.
#ifndef QXJ_SIMD_ESCAPE_STARTS_H_
#define QXJ_SIMD_ESCAPE_STARTS_H_

#include <cstdint>

namespace qxj {

// The starts of two-byte escapes among the lanes in `m`, read left to right: a start
// takes the lane after it, so that lane never starts an escape itself (four
// backslashes are two escapes, "===" one and a start). Within each run of escape
// characters the starts are the first, third, ... lane; adding a run's first bit to m
// clears exactly that run, which tells the runs that begin on an even lane from those
// that begin on an odd one. No branch: for data where escape characters often come in
// pairs.
static inline uint64_t TwoByteEscapeStartsOfRuns(uint64_t m) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t run_starts = m & ~(m << 1);
  const uint64_t even_runs = ((m + (run_starts & kEven)) ^ m) & m;
  const uint64_t odd_runs = m & ~even_runs;
  return (even_runs & kEven) | (odd_runs & ~kEven);
}

// The same, quicker where escape characters seldom follow one another.
static inline uint64_t TwoByteEscapeStarts(uint64_t m) {
  if ((m & (m << 1)) == 0) return m;
  return TwoByteEscapeStartsOfRuns(m);
}

// The same for three-byte escapes, which take the two lanes after them.
static inline uint64_t ThreeByteEscapeStarts(uint64_t m) {
  if ((m & ((m << 1) | (m << 2))) == 0) return m;
  uint64_t starts = 0;
  while (m != 0) {
    const uint64_t b = m & (0 - m);
    starts |= b;
    m &= ~(b | (b << 1) | (b << 2));
  }
  return starts;
}

}  // namespace qxj

#endif  // QXJ_SIMD_ESCAPE_STARTS_H_
