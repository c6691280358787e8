// A zero-filled heap buffer private to one call, freed when it goes out of scope.
// Sizes are 64-bit so that callers compute them without wrap-around; a size outside
// 1..0x7FFFFFFF allocates nothing, and ok() is then false, as after a failed calloc.
// A caller that writes every byte it later reads may skip the zero-filling, which on
// megabytes costs as much as the work itself.
#ifndef QXJ_FRAME_SCRATCH_BUFFER_H_
#define QXJ_FRAME_SCRATCH_BUFFER_H_

#include <cstdint>
#include <cstdlib>

#include "frame/limits.h"

namespace qxj {

class ScratchBuffer {
 public:
  enum Fill { kZeroed, kUninitialized };
  explicit ScratchBuffer(int64_t size, Fill fill = kZeroed) {
    if (size >= 1 && size <= kMaxAllocation) {
      const size_t n = static_cast<size_t>(size);
      data_ = static_cast<unsigned char *>(fill == kZeroed ? std::calloc(n, 1) : std::malloc(n));
      if (data_ != nullptr) size_ = size;
    }
  }
  ~ScratchBuffer() { std::free(data_); }
  ScratchBuffer(const ScratchBuffer &) = delete;
  ScratchBuffer &operator=(const ScratchBuffer &) = delete;

  bool ok() const { return data_ != nullptr; }
  unsigned char *data() const { return data_; }
  int64_t size() const { return size_; }
  template <class T>
  T *as() const { return reinterpret_cast<T *>(data_); }

 private:
  unsigned char *data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace qxj

#endif  // QXJ_FRAME_SCRATCH_BUFFER_H_
