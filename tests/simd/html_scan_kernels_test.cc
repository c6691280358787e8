// The HTML scan at every level against its plain loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/html_scan_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::KernelRow;

const std::string kPlain = "az09 =;#\t\x7F\x01";
const std::string kMarkup = std::string("\"&'<>\x00\x80\xFF\x81\x8B\x8C\x85", 12);

std::vector<KernelRow> Rows() {
  std::vector<KernelRow> rows;
  rows.push_back({"HTML-ready length", kPlain, kMarkup, 17,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return std::to_string(qxj::HtmlReadyLengthWith(level, in, n));
                  }});
  return rows;
}

TEST(HtmlScanKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(Rows());
}

}  // namespace
