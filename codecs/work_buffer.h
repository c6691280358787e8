// An uninitialised heap buffer private to one call, freed when it goes out of scope.
// The codecs whose kernels write every byte that reaches the result use it in place
// of the zero-filled ScratchBuffer: the zeros could never be seen, and filling them
// would cost a pass over memory. Sizes follow ScratchBuffer: outside 1..0x7FFFFFFF
// nothing is allocated and ok() is false, as after a failed malloc.
#ifndef QXJ_CODECS_WORK_BUFFER_H_
#define QXJ_CODECS_WORK_BUFFER_H_

#include <cstdint>
#include <cstdlib>

#include "frame/scratch_buffer.h"

namespace qxj {

class WorkBuffer {
 public:
  explicit WorkBuffer(int64_t size) {
    if (size >= 1 && size <= kMaxAllocation) {
      data_ = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(size)));
    }
  }
  ~WorkBuffer() { std::free(data_); }
  WorkBuffer(const WorkBuffer &) = delete;
  WorkBuffer &operator=(const WorkBuffer &) = delete;

  bool ok() const { return data_ != nullptr; }
  unsigned char *data() const { return data_; }

 private:
  unsigned char *data_ = nullptr;
};

}  // namespace qxj

#endif  // QXJ_CODECS_WORK_BUFFER_H_
