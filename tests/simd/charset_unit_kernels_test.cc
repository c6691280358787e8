// The charset unit loops at every level against their plain loops, with both tables.
// The encoder reads its input bytes as units: ASCII bytes as themselves, the others as
// units at the edges its blocks test (U+0080, U+009F, U+00A0, U+00FF, U+0100, units
// whose low byte is in 0x80..0x9F, the Windows-1252 extras, surrogates, U+0000).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/charset_encode_kernels.h"
#include "codecs/charset_tables.h"
#include "codecs/charset_unit_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

constexpr uint16_t kEdgeUnits[16] = {0x80,   0x9F,   0xA0,   0xFF,   0x100,  0x180,
                                     0x20AC, 0x2122, 0x0152, 0xD800, 0xFFFF, 0x0000,
                                     0x0081, 0x0090, 0x00E9, 0x7F};

std::vector<uint16_t> UnitsOf(const unsigned char *in, int32_t n) {
  std::vector<uint16_t> units(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) units[i] = in[i] < 0x80 ? in[i] : kEdgeUnits[in[i] & 15];
  return units;
}

const std::string kAscii = std::string("az09 \x01\x7F\x00", 8);
const std::string kOthers("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F", 16);

KernelRow EncodeRow(std::string name, const qxj::CharsetByteIndex &index, unsigned seed) {
  const bool c1_kept = index.latin1_shape == qxj::CharsetByteIndex::kC1Kept;
  return {std::move(name), kAscii, kOthers, seed,
          [&index, c1_kept](SimdLevel level, const unsigned char *in, int32_t n) {
            const std::vector<uint16_t> units = UnitsOf(in, n);
            GuardedOutput out(n);
            return out.Take(qxj::UnitsToCharsetWith(level, index.bytes.data(), c1_kept,
                                                    units.data(), n, out.data()));
          }};
}

KernelRow WidenRow(std::string name, const qxj::CharsetTable &table, bool c1_identity,
                   unsigned seed) {
  return {std::move(name), "", std::string("\x80\x9F\xA0\x7F\x81\x8D\x00\xFF", 8), seed,
          [&table, c1_identity](SimdLevel level, const unsigned char *in, int32_t n) {
            GuardedOutput out(2 * static_cast<int64_t>(n));
            qxj::WidenThroughTableWith(level, table, c1_identity, in, n,
                                       reinterpret_cast<uint16_t *>(out.data()));
            return out.Take(2 * static_cast<int64_t>(n));
          }};
}

TEST(CharsetUnitKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain({
      EncodeRow("units to ISO 8859-1", qxj::kISO8859Index, 5),
      EncodeRow("units to Windows-1252", qxj::kCP1252Index, 6),
      WidenRow("ISO 8859-1 to units", qxj::escapecharsISO8859, true, 7),
      WidenRow("Windows-1252 to units", qxj::escapecharsCP1252, false, 8),
  });
}

}  // namespace
