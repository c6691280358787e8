// A heap buffer private to one call, freed when it goes out of scope, zero-filled
// unless the caller writes every byte it later reads (on megabytes the filling costs as
// much as the work itself). Sizes are 64-bit so that callers compute them without
// wrap-around; a size outside 1..0x7FFFFFFF allocates nothing, and ok() is then false,
// as after a failed calloc. Blocks of a few MiB and more lie on a huge page boundary
// and ask for huge pages (frame/huge_pages.h); they still come from malloc or calloc,
// so that memory is given back at the end of the call and a failing allocator is seen
// as with any other block.
//
// SmallScratchBuffer is the same with kSmallScratchBytes (frame/limits.h) inside the
// object: a size up to that is served from there, so that a call on a short text makes
// no allocation; anything larger goes to the heap exactly as ScratchBuffer does.
#ifndef QXJ_FRAME_SCRATCH_BUFFER_H_
#define QXJ_FRAME_SCRATCH_BUFFER_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/huge_pages.h"
#include "frame/limits.h"

namespace qxj {

namespace scratch_detail {
template <int64_t kBytes>
struct Inline {
  alignas(16) unsigned char bytes[kBytes];
  unsigned char *get() { return bytes; }
};
template <>
struct Inline<0> {
  unsigned char *get() { return nullptr; }
};
// One fill type for every size, so that either buffer takes either's constants.
struct Fills {
  enum Fill { kZeroed, kUninitialized };
};
}  // namespace scratch_detail

template <int64_t kInlineBytes>
class BasicScratchBuffer : public scratch_detail::Fills {
 public:
  explicit BasicScratchBuffer(int64_t size, Fill fill = kZeroed) {
    if (size < 1 || size > kMaxAllocation) return;
    if (size <= kInlineBytes) {
      data_ = inline_.get();
      if (fill == kZeroed) std::memset(data_, 0, static_cast<size_t>(size));
      size_ = size;
      return;
    }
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
  ~BasicScratchBuffer() { std::free(block_); }
  BasicScratchBuffer(const BasicScratchBuffer &) = delete;
  BasicScratchBuffer &operator=(const BasicScratchBuffer &) = delete;

  bool ok() const { return data_ != nullptr; }
  unsigned char *data() const { return data_; }
  int64_t size() const { return size_; }
  template <class T>
  T *as() const { return reinterpret_cast<T *>(data_); }

 private:
  void *block_ = nullptr;  // what was allocated; data_ lies in it (null when inline)
  unsigned char *data_ = nullptr;
  int64_t size_ = 0;
  [[no_unique_address]] scratch_detail::Inline<kInlineBytes> inline_;
};

using ScratchBuffer = BasicScratchBuffer<0>;
using SmallScratchBuffer = BasicScratchBuffer<kSmallScratchBytes>;

}  // namespace qxj

#endif  // QXJ_FRAME_SCRATCH_BUFFER_H_
