// The vector instruction sets the byte kernels can use, and the best one this processor
// offers. The library is built for any x86-64 processor, so SSE2 is always there and
// AVX2 is chosen at run time; on other processors only the plain byte loops exist.
// The choice is made once, on first use, and is safe to read from any thread.
#ifndef QXJ_BYTES_SIMD_LEVEL_H_
#define QXJ_BYTES_SIMD_LEVEL_H_

namespace qxj {

enum class SimdLevel { kPlain, kSse2, kAvx2 };

inline bool SimdLevelSupported(SimdLevel level) {
#if defined(__x86_64__) && defined(__GNUC__)
  switch (level) {
    case SimdLevel::kPlain:
    case SimdLevel::kSse2:
      return true;
    case SimdLevel::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0;
  }
  return false;
#else
  return level == SimdLevel::kPlain;
#endif
}

// A function-local static: initialised once, thread-safely, on the first call.
inline SimdLevel BestSimdLevel() {
  static const SimdLevel best = SimdLevelSupported(SimdLevel::kAvx2)   ? SimdLevel::kAvx2
                                : SimdLevelSupported(SimdLevel::kSse2) ? SimdLevel::kSse2
                                                                       : SimdLevel::kPlain;
  return best;
}

}  // namespace qxj

#endif  // QXJ_BYTES_SIMD_LEVEL_H_
