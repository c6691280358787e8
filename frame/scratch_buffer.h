// A zero-filled heap buffer private to one call, freed when it goes out of scope.
// Sizes are 64-bit so that callers compute them without wrap-around; a size outside
// 1..0x7FFFFFFF allocates nothing, and ok() is then false, as after a failed calloc.
// A caller that writes every byte it later reads may skip the zero-filling, which on
// megabytes costs as much as the work itself. Blocks of a few MiB and more lie on a huge
// page boundary and ask for huge pages (frame/huge_pages.h); they still come from
// malloc or calloc, so that memory is given back at the end of the call and a failing
// allocator is seen as with any other block.
#ifndef QXJ_FRAME_SCRATCH_BUFFER_H_
#define QXJ_FRAME_SCRATCH_BUFFER_H_

#include <cstdint>
#include <cstdlib>

#include "frame/huge_pages.h"
#include "frame/limits.h"

namespace qxj {

class ScratchBuffer {
 public:
  enum Fill { kZeroed, kUninitialized };
  explicit ScratchBuffer(int64_t size, Fill fill = kZeroed) {
    if (size < 1 || size > kMaxAllocation) return;
    const bool huge = kHugePageBytes > 0 && size >= kHugePageThreshold &&
                      size + kHugePageBytes <= kMaxAllocation;
    const int64_t total = huge ? size + kHugePageBytes : size;
    const size_t n = static_cast<size_t>(total);
    block_ = fill == kZeroed ? std::calloc(n, 1) : std::malloc(n);
    if (block_ == nullptr) return;
    data_ = static_cast<unsigned char *>(block_);
    if (huge) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(block_);
      const uintptr_t mask = static_cast<uintptr_t>(kHugePageBytes - 1);
      data_ = reinterpret_cast<unsigned char *>((at + mask) & ~mask);
      AdviseHugePages(data_, size);
    }
    size_ = size;
  }
  ~ScratchBuffer() { std::free(block_); }
  ScratchBuffer(const ScratchBuffer &) = delete;
  ScratchBuffer &operator=(const ScratchBuffer &) = delete;

  bool ok() const { return data_ != nullptr; }
  unsigned char *data() const { return data_; }
  int64_t size() const { return size_; }
  template <class T>
  T *as() const { return reinterpret_cast<T *>(data_); }

 private:
  void *block_ = nullptr;  // what was allocated; data_ lies in it
  unsigned char *data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace qxj

#endif  // QXJ_FRAME_SCRATCH_BUFFER_H_
