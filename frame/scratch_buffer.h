// A zero-filled heap buffer private to one call, freed when it goes out of scope.
// Sizes are 64-bit so that callers compute them without wrap-around; a size outside
// 1..0x7FFFFFFF allocates nothing, and ok() is then false, as after a failed calloc.
#ifndef QXJ_FRAME_SCRATCH_BUFFER_H_
#define QXJ_FRAME_SCRATCH_BUFFER_H_

#include <cstdint>
#include <cstdlib>

namespace qxj {

constexpr int64_t kMaxAllocation = 0x7FFFFFFF;

class ScratchBuffer {
 public:
  explicit ScratchBuffer(int64_t size) {
    if (size >= 1 && size <= kMaxAllocation) {
      data_ = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(size), 1));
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
