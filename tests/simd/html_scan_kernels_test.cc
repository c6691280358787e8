// The HTML scans at every level against their plain loops. The unit kernels read their
// input bytes as units: ASCII bytes as themselves, the others as units at the edges the
// vector forms test (0x7F/0x80, 0xFF/0x100, surrogates, 0xFFFF, units whose low byte
// is a markup character).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/html_scan_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

constexpr uint16_t kEdgeUnits[16] = {0x7F,   0x80,   0xFF,   0x100,  0x126,  0x13C,
                                     0x3E,   0x222,  0xD800, 0xDFFF, 0xFFFF, 0x0000,
                                     0x2026, 0x8026, 0xE9,   0xA0};

// The units of `in`, in a heap block of exactly n units.
std::vector<uint16_t> UnitsOf(const unsigned char *in, int32_t n) {
  std::vector<uint16_t> units(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) units[i] = in[i] < 0x80 ? in[i] : kEdgeUnits[in[i] & 15];
  return units;
}

// A reference of fixed shape: '{', the unit's two bytes, '}'.
char *TestEscape(uint16_t unit, char *p) {
  p[0] = '{';
  p[1] = static_cast<char>(unit & 0xFF);
  p[2] = static_cast<char>(unit >> 8);
  p[3] = '}';
  return p + 4;
}

const std::string kPlain = "az09 =;#\t\x7F\x01";
const std::string kMarkup = std::string("\"&'<>\x00\x80\xFF\x81\x8B\x8C\x85", 12);

std::vector<KernelRow> Rows() {
  std::vector<KernelRow> rows;
  rows.push_back({"HTML-ready length", kPlain, kMarkup, 17,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return std::to_string(qxj::HtmlReadyLengthWith(level, in, n));
                  }});
  rows.push_back({"HTML units encoder", kPlain, kMarkup, 19,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    const std::vector<uint16_t> units = UnitsOf(in, n);
                    GuardedOutput out(4 * static_cast<int64_t>(n) + qxj::kHtmlUnitStoreReach);
                    char *start = reinterpret_cast<char *>(out.data());
                    char *end = qxj::EncodeHtmlUnitsWith(level, units.data(), n, start, TestEscape);
                    return out.Take(end - start);
                  }});
  return rows;
}

TEST(HtmlScanKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(Rows());
}

}  // namespace
