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

  // The next 64 bits of this call's sequence (SplitMix64: one add and one mix per
  // draw), inline so that a loop drawing many keeps several in flight.
  uint64_t Next() {
    state_ += kGolden;
    return Mix(state_);
  }

  static constexpr uint64_t kGolden = 0x9E3779B97F4A7C15u;
  static constexpr uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

}  // namespace qxj

#endif  // QXJ_BYTES_CALL_GENERATOR_H_
