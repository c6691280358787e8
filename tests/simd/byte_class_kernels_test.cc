// The block masks at every level against their plain loops: the input cut into blocks
// of 64 bytes and a last shorter one, as the rewriting methods walk it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "format/byte_class_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::KernelRow;

std::string Hex(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx ", static_cast<unsigned long long>(v));
  return buf;
}

TEST(ByteClassKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain({
      {"tag brackets", "az <>=/\"", std::string("<>\xBC\xBE\x3C\x00", 6), 3,
       [](SimdLevel level, const unsigned char *in, int32_t n) {
         std::string all;
         for (int32_t base = 0; n - base > 0; base += 64) {
           all += Hex(qxj::TagBracketMaskWith(level, in + base, n - base < 64 ? n - base : 64));
         }
         return all;
       }},
      // Every delimiter and its neighbours (0x20/0x21, 0x7F/0x80, '(' ')' ',' ';' and
      // '*' '+' ':' '<'), quotes, the letters and their look-alikes with other bits.
      {"SQL classes", "aeguzAEGUZ09_",
       std::string("\x00\x20\x21\x7F\x80\xFF()*+,;:<'\"`tTfF\xF4\xE6\x54\x46\x74\x66", 27), 4,
       [](SimdLevel level, const unsigned char *in, int32_t n) {
         std::string all;
         for (int32_t base = 0; n - base > 0; base += 64) {
           const qxj::SqlBlockMasks m =
               qxj::ClassifySqlBlockWith(level, in + base, n - base < 64 ? n - base : 64);
           all += Hex(m.delimiters) + Hex(m.quotes) + Hex(m.letters) + "| ";
         }
         return all;
       }},
  });
}

}  // namespace
