// The level detector: the cap that QXJ_SIMD sets, and the best level as reported.
#include <gtest/gtest.h>

#include <cstdlib>

#include "simd/level.h"

namespace {

using qxj::CapSimdLevel;
using qxj::SimdLevel;

TEST(SimdLevelTest, TheSettingCapsTheLevelOfItsOwnFamily) {
  const struct {
    SimdLevel best;
    const char *setting;
    SimdLevel want;
  } cases[] = {
      {SimdLevel::kAvx2, nullptr, SimdLevel::kAvx2},
      {SimdLevel::kAvx2, "plain", SimdLevel::kPlain},
      {SimdLevel::kAvx2, "sse2", SimdLevel::kSse2},
      {SimdLevel::kAvx2, "ssse3", SimdLevel::kSsse3},
      {SimdLevel::kAvx2, "avx2", SimdLevel::kAvx2},
      {SimdLevel::kSse2, "avx2", SimdLevel::kSse2},  // a cap never raises the level
      {SimdLevel::kAvx2, "neon", SimdLevel::kAvx2},  // the other family's level: ignored
      {SimdLevel::kNeon, "sse2", SimdLevel::kNeon},
      {SimdLevel::kNeon, "neon", SimdLevel::kNeon},
      {SimdLevel::kNeon, "plain", SimdLevel::kPlain},
      {SimdLevel::kPlain, "avx2", SimdLevel::kPlain},
      {SimdLevel::kAvx2, "", SimdLevel::kAvx2},  // unknown values are ignored
      {SimdLevel::kAvx2, "AVX2", SimdLevel::kAvx2},
      {SimdLevel::kAvx2, "avx512", SimdLevel::kAvx2},
      {SimdLevel::kAvx2, "sse", SimdLevel::kAvx2},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CapSimdLevel(c.best, c.setting), c.want)
        << qxj::SimdLevelName(c.best) << " capped by " << (c.setting ? c.setting : "(unset)");
  }
}

TEST(SimdLevelTest, BestLevelIsSupportedAndHonoursTheSetting) {
  const SimdLevel best = qxj::BestSimdLevel();
  EXPECT_TRUE(qxj::SimdLevelSupported(best));
  SimdLevel highest = SimdLevel::kPlain;
  for (SimdLevel level : qxj::kAllSimdLevels) {
    if (qxj::SimdLevelSupported(level)) highest = level;
  }
  // This process read QXJ_SIMD when it started, as the plugin does when it is loaded.
  EXPECT_EQ(best, CapSimdLevel(highest, std::getenv("QXJ_SIMD")));
  EXPECT_TRUE(qxj::SimdLevelSupported(SimdLevel::kPlain));
#if defined(__x86_64__) && !defined(QXJ_PLAIN_ONLY)
  EXPECT_TRUE(qxj::SimdLevelSupported(SimdLevel::kSse2));  // part of x86-64
  EXPECT_FALSE(qxj::SimdLevelSupported(SimdLevel::kNeon));
#endif
#if defined(__aarch64__) && !defined(__AARCH64EB__) && !defined(QXJ_PLAIN_ONLY)
  // Part of ARMv8-A: the kernel checks run every NEON form here.
  EXPECT_TRUE(qxj::SimdLevelSupported(SimdLevel::kNeon));
  EXPECT_FALSE(qxj::SimdLevelSupported(SimdLevel::kSse2));
  EXPECT_EQ(highest, SimdLevel::kNeon);
#endif
#if defined(QXJ_PLAIN_ONLY)
  EXPECT_EQ(highest, SimdLevel::kPlain);
#endif
}

}  // namespace
