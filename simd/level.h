// The processor levels the kernels are written for, and the one detector that chooses
// among them. The best level is found once, when the library is loaded, and read from
// any thread without a lock. The environment setting QXJ_SIMD (plain, sse2, ssse3,
// avx2 or neon), read at that moment, caps it: a debugging aid to run the plain loops,
// or a lower level, on a processor that has more. A value that is not one of these
// names, or that names the other processor family's level, is ignored.
#ifndef QXJ_SIMD_LEVEL_H_
#define QXJ_SIMD_LEVEL_H_

#include <cstdint>

namespace qxj {

// x86 levels build on each other in this order; NEON is ARM64's own.
enum class SimdLevel : uint8_t { kPlain, kSse2, kSsse3, kAvx2, kNeon };

inline constexpr SimdLevel kAllSimdLevels[] = {SimdLevel::kPlain, SimdLevel::kSse2,
                                               SimdLevel::kSsse3, SimdLevel::kAvx2,
                                               SimdLevel::kNeon};

// "plain", "sse2", "ssse3", "avx2", "neon": the spellings QXJ_SIMD takes.
const char *SimdLevelName(SimdLevel level);

// Whether this build has the level's loops and this processor can run them.
bool SimdLevelSupported(SimdLevel level);

// The highest supported level, capped by QXJ_SIMD as it was at load.
SimdLevel BestSimdLevel();

// `best` capped by a QXJ_SIMD value (null: not set); what BestSimdLevel applies.
SimdLevel CapSimdLevel(SimdLevel best, const char *setting);

}  // namespace qxj

#endif  // QXJ_SIMD_LEVEL_H_
