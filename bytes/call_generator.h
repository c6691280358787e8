// A pseudo-random generator made afresh for each RandomBytesStringQXJ call, seeded from
// the C library's rand() mixed with values that tell this call's thread and process
// apart (the generator's own stack address, the process id, a high-resolution clock),
// so threads and processes started together draw different bytes even where rand() is
// seeded per thread or only to the second. It keeps no state between calls: a plugin
// that can be unloaded holds no thread-local data. Its output is predictable from
// those inputs: not for keys, tokens or passwords.
#ifndef QXJ_BYTES_CALL_GENERATOR_H_
#define QXJ_BYTES_CALL_GENERATOR_H_

#include <cstdint>

namespace qxj {

class CallGenerator {
 public:
  // Seeds from rand(), this object's address, the process id and the clock.
  CallGenerator();
  CallGenerator(const CallGenerator &) = delete;
  CallGenerator &operator=(const CallGenerator &) = delete;

  // The state the draws are made from (bytes/random_kernels.h: each draw adds a
  // constant and mixes the sum); loops that draw several at a time advance it.
  uint64_t &state() { return state_; }

 private:
  uint64_t state_;
};

}  // namespace qxj

#endif  // QXJ_BYTES_CALL_GENERATOR_H_
