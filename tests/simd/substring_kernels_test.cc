// The substring count at every level against its plain loop, and the plain loop against
// the model: self-overlapping needles, needles that fill the first and last byte test
// but not the middle (where the vector forms hand over to the plain loop), needles at
// the very end and needles longer than the haystack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compare/substring_kernels.h"
#include "tests/models/byte_inspection_model.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::ExactBytes;
using qxjtest::KernelRow;

std::string Count(SimdLevel level, const unsigned char *in, int32_t n, const std::string &needle) {
  ExactBytes x(needle, 3);
  const int64_t got =
      qxj::CountOccurrencesWith(level, in, n, x.data(), static_cast<int32_t>(needle.size()));
  if (level == SimdLevel::kPlain) {
    const std::string hay(reinterpret_cast<const char *>(in), static_cast<size_t>(n));
    EXPECT_EQ(got, qxjmodel::CountOccurrences(hay, needle)) << "plain loop, \"" << needle << "\"";
  }
  return std::to_string(got);
}

TEST(SubstringKernelTest, EveryLevelCountsAsThePlainLoop) {
  struct Case {
    std::string needle, plain, special;
  };
  const std::string one_in_the_middle = std::string(9, 'a') + "b" + std::string(9, 'a');
  const std::vector<Case> cases = {
      {"aa", "a", "b"},           {"aba", "ab", "a"},
      {"ab", "xy", "ab"},         {"the", "eht ", "the"},
      {"abcab", "abc", "ab"},     {one_in_the_middle, "a", "b"},
      {std::string(40, 'a'), "a", "b"},
      {std::string("\x00\xFF", 2), std::string("\x00\x01\xFE", 3), std::string("\xFF\x00", 2)},
  };
  std::vector<KernelRow> rows;
  unsigned seed = 77;
  for (const Case &c : cases) {
    KernelRow row{"count \"" + c.needle + "\"", c.plain, c.special, seed++,
                  [needle = c.needle](SimdLevel level, const unsigned char *in, int32_t n) {
                    return Count(level, in, n, needle);
                  }};
    row.extra_sizes = {70000};
    rows.push_back(row);
  }
  qxjtest::ExpectEveryLevelMatchesPlain(rows);
}

// Each needle alone at every start in haystacks of every length up to past two AVX2
// blocks, so that the last window start and the block edges are all met; and needles
// one byte longer than the haystack.
TEST(SubstringKernelTest, NeedleAtEveryOffsetAndAtTheVeryEnd) {
  for (const std::string needle : {"ab", "aba", "xyz", "0123456789abcdef0"}) {
    for (int n = 0; n <= 140; ++n) {
      for (int at = -1; at + static_cast<int>(needle.size()) <= n; ++at) {
        std::string hay(static_cast<size_t>(n), 'a');
        if (at >= 0) hay.replace(static_cast<size_t>(at), needle.size(), needle);
        const int32_t want = qxjmodel::CountOccurrences(hay, needle);
        for (SimdLevel level : qxjtest::SupportedLevels()) {
          ExactBytes in(hay, 1);
          ASSERT_EQ(Count(level, in.data(), n, needle), std::to_string(want))
              << qxj::SimdLevelName(level) << " \"" << needle << "\" at " << at << " of " << n;
        }
      }
      std::string longer(static_cast<size_t>(n), 'a');
      ExactBytes in(longer, 0);
      const std::string over = longer + "a";
      for (SimdLevel level : qxjtest::SupportedLevels()) {
        ExactBytes x(over, 0);
        EXPECT_EQ(qxj::CountOccurrencesWith(level, in.data(), n, x.data(), n + 1), 0);
      }
    }
  }
}

}  // namespace
