// The charset-to-UTF-8 kernel at every level against its plain loop, and the plain loop
// against the host's converter reading the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "codecs/charset_kernels.h"
#include "host/host.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

KernelRow Row(std::string name, const qxj::CharsetUtf8Table &table, unsigned seed) {
  // ASCII between the bytes that take the table: C1 positions (three bytes in
  // Windows-1252), the undefined ones, and the top of the range.
  KernelRow row{std::move(name), "az09 \x01\x7F", std::string("\x80\x81\x8D\x9F\xA0\xC3\xFF\x00", 8),
                seed, [&table](SimdLevel level, const unsigned char *in, int32_t n) {
                  GuardedOutput out(qxj::CharsetToUtf8Bound(table, n));
                  return out.Take(qxj::CharsetToUtf8With(level, table, in, n, out.data()));
                }};
  row.extra_sizes = {70001};
  return row;
}

TEST(CharsetKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(
      {Row("ISO-8859-1 to UTF-8", qxj::kISO8859Utf8, 8859),
       Row("Windows-1252 to UTF-8", qxj::kCP1252Utf8, 1252)});
}

// Every byte once: what the host's converter writes for it, except that the five
// undefined Windows-1252 bytes are U+0000 (the plugin's choice), not U+FFFD.
TEST(CharsetKernelTest, PlainLoopWritesTheConvertersSequences) {
  const struct {
    const qxj::CharsetUtf8Table &table;
    uint32_t encoding;
  } sets[] = {{qxj::kISO8859Utf8, kEncodingLatin1}, {qxj::kCP1252Utf8, kEncodingWindowsLatin1}};
  for (const auto &set : sets) {
    EXPECT_EQ(set.table.widest, set.encoding == kEncodingLatin1 ? 2 : 3);
    for (int b = 0; b < 256; ++b) {
      std::string want;
      const std::string one(1, static_cast<char>(b));
      ASSERT_TRUE(qxjhost::Convert(one, set.encoding, kEncodingUTF8, &want));
      if (want == "\xEF\xBF\xBD") want = std::string(1, '\0');
      const unsigned char in = static_cast<unsigned char>(b);
      GuardedOutput out(qxj::CharsetToUtf8Bound(set.table, 1));
      EXPECT_EQ(out.Take(qxj::CharsetToUtf8With(SimdLevel::kPlain, set.table, &in, 1, out.data())),
                want)
          << set.encoding << " byte " << b;
    }
  }
}

}  // namespace
