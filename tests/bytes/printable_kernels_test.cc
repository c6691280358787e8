// The non-printable replacement kernel called directly, each instruction set against
// the plain rule: the range edges 31/32 and 127/128 in every lane, sizes around every
// vector width, odd addresses, and guard bytes around the output.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bytes/printable_kernels.h"

namespace {

using qxj::SimdLevel;

const struct {
  SimdLevel level;
  const char *name;
} kLevels[] = {{SimdLevel::kPlain, "plain"}, {SimdLevel::kSse2, "sse2"}, {SimdLevel::kAvx2, "avx2"}};

constexpr size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0x5A;

TEST(PrintableKernelsTest, EveryInstructionSetMatchesThePlainRule) {
  std::mt19937 gen(31337);
  // Half the bytes are drawn from the edges of the range, where a wrong comparison
  // (unsigned, or off by one) would show.
  const unsigned char edges[] = {0, 1, 31, 32, 33, 126, 127, 128, 129, 254, 255};
  const size_t lengths[] = {0,  1,   7,   15,  16,  17,  31,  32,   33,   63,   64,
                            65, 127, 128, 129, 255, 256, 257, 1000, 4097, 70000};
  const unsigned char replacements[] = {46, 0, 31, 32, 127, 128, 255};
  for (const auto &level : kLevels) {
    if (!qxj::SimdLevelSupported(level.level)) {
      std::printf("  (%s not supported here: skipped)\n", level.name);
      continue;
    }
    for (size_t n : lengths) {
      for (size_t offset : {0, 1, 3, 9}) {
        std::vector<unsigned char> in_mem(offset + n);
        unsigned char *in = in_mem.data() + offset;
        for (size_t i = 0; i < n; ++i)
          in[i] = gen() % 2 ? edges[gen() % std::size(edges)] : static_cast<unsigned char>(gen());
        for (unsigned char r : replacements) {
          std::vector<unsigned char> out_mem(kGuard + offset + n + kGuard, kGuardByte);
          unsigned char *out = out_mem.data() + kGuard + offset;
          qxj::ReplaceNonPrintableWith(level.level, out, in, n, r);
          for (size_t i = 0; i < n; ++i) {
            const unsigned char want = in[i] >= 32 && in[i] <= 127 ? in[i] : r;
            ASSERT_EQ(out[i], want) << level.name << " n=" << n << " offset=" << offset
                                    << " replacement=" << int{r} << " byte " << i
                                    << " input " << int{in[i]};
          }
          for (size_t i = 0; i < kGuard + offset; ++i)
            ASSERT_EQ(out_mem[i], kGuardByte) << level.name << " wrote before the output";
          for (size_t i = kGuard + offset + n; i < out_mem.size(); ++i)
            ASSERT_EQ(out_mem[i], kGuardByte) << level.name << " wrote past the output, n=" << n;
        }
      }
    }
  }
}

TEST(PrintableKernelsTest, EveryByteValueInEveryLane) {
  // 256 values shifted through 64 starting positions puts each value in each lane of
  // both vector widths.
  for (const auto &level : kLevels) {
    if (!qxj::SimdLevelSupported(level.level)) continue;
    for (size_t shift = 0; shift < 64; ++shift) {
      std::vector<unsigned char> in(256 + 64), out(in.size());
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i + shift);
      qxj::ReplaceNonPrintableWith(level.level, out.data(), in.data(), in.size(), '#');
      for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i] >= 32 && in[i] <= 127 ? in[i] : '#')
            << level.name << " shift=" << shift << " byte " << i;
    }
  }
}

}  // namespace
