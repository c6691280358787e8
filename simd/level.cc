// Detection of the processor level and the QXJ_SIMD cap, once per loaded library.
#include "simd/level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "simd/simd.h"

namespace qxj {
namespace {

bool IsX86Level(SimdLevel level) {
  return level == SimdLevel::kSse2 || level == SimdLevel::kSsse3 || level == SimdLevel::kAvx2;
}

SimdLevel DetectBest() {
  SimdLevel best = SimdLevel::kPlain;
  for (SimdLevel level : kAllSimdLevels) {
    if (SimdLevelSupported(level)) best = level;
  }
  return CapSimdLevel(best, std::getenv("QXJ_SIMD"));
}

}  // namespace

const char *SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return "plain";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kSsse3: return "ssse3";
    case SimdLevel::kAvx2: return "avx2";
    case SimdLevel::kNeon: return "neon";
  }
  return "?";
}

bool SimdLevelSupported(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return true;
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kSse2: return true;
    case SimdLevel::kSsse3: return CpuHasSsse3();
    case SimdLevel::kAvx2: return CpuHasAvx2() && CpuHasSsse3();
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return true;
#endif
    default: return false;
  }
}

SimdLevel CapSimdLevel(SimdLevel best, const char *setting) {
  if (setting == nullptr) return best;
  for (SimdLevel cap : kAllSimdLevels) {
    if (std::strcmp(setting, SimdLevelName(cap)) != 0) continue;
    if (cap == SimdLevel::kPlain || best == SimdLevel::kPlain) return SimdLevel::kPlain;
    // A level of the other family says nothing about this one.
    if (IsX86Level(cap) != IsX86Level(best)) return best;
    return cap < best ? cap : best;
  }
  return best;
}

namespace {
// -1 until detected. Constant-initialised rather than a function-local static, whose
// guard would pull the C++ runtime's exception machinery into the library (and with it
// newer C-library symbols than the library may need).
constinit std::atomic<int> g_best{-1};
}  // namespace

// Whoever asks first detects; a second thread racing it finds the same level.
SimdLevel BestSimdLevel() {
  int best = g_best.load(std::memory_order_relaxed);
  if (best < 0) {
    best = static_cast<int>(DetectBest());
    g_best.store(best, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(best);
}

namespace {
// Asks at load, so that QXJ_SIMD is read then and not at some later first call.
[[maybe_unused]] const SimdLevel kAtLoad = BestSimdLevel();
}  // namespace

}  // namespace qxj
