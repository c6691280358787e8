// Asking the system to back a large private block with huge pages, where it offers
// them: on Linux a block placed on a 2 MiB boundary and marked with
// madvise(MADV_HUGEPAGE) takes one page fault per 2 MiB on first touch instead of one
// per 4 KiB, which on a call over megabytes of fresh memory costs more than the work.
// Elsewhere kHugePageBytes is 0 and nothing is asked. The advice is only a hint: a
// refusal changes nothing but speed, and the block is freed as any other.
#ifndef QXJ_FRAME_HUGE_PAGES_H_
#define QXJ_FRAME_HUGE_PAGES_H_

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qxj {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
inline constexpr int64_t kHugePageBytes = int64_t{2} << 20;
inline void AdviseHugePages(void *aligned, int64_t size) {
  madvise(aligned, static_cast<size_t>(size), MADV_HUGEPAGE);
}
#else
inline constexpr int64_t kHugePageBytes = 0;
inline void AdviseHugePages(void *, int64_t) {}
#endif

// Blocks from this size on are worth the alignment slack of one huge page.
inline constexpr int64_t kHugePageThreshold = int64_t{4} << 20;

}  // namespace qxj

#endif  // QXJ_FRAME_HUGE_PAGES_H_
