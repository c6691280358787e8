// The HTML scans at every level against their plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/html_scan_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::KernelRow;

const std::string kPlain = "az09 =;#\t\x7F\x01";
const std::string kMarkup = std::string("\"&'<>\x00\x80\xFF\x81\x8B\x8C\x85", 12);

// Every chunk's words, written out, and where writing stopped.
template <class Unit>
std::string AmpersandChunks(SimdLevel level, const Unit *in, int32_t n) {
  std::string out;
  for (int32_t base = 0; base < n; base += qxj::kAmpersandChunk) {
    const int32_t m = std::min(n - base, qxj::kAmpersandChunk);
    uint64_t bits[qxj::kAmpersandChunk / 64 + 1];
    std::fill(std::begin(bits), std::end(bits), 0x5A5A5A5A5A5A5A5Aull);
    qxj::AmpersandBitsWith(level, in + base, m, bits);
    for (uint64_t w : bits) out += std::to_string(w) + " ";
    out += "| ";
  }
  return out;
}

std::vector<KernelRow> Rows() {
  std::vector<KernelRow> rows;
  rows.push_back({"HTML-ready length", kPlain, kMarkup, 17,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return std::to_string(qxj::HtmlReadyLengthWith(level, in, n));
                  }});
  // The '&'s, chunk by chunk, as bytes and as units; among the units also those whose
  // low byte is '&' or whose high byte is, which a narrowing could take for one.
  rows.push_back({"ampersand bits, bytes", kPlain, "&&\x80\xA6", 19,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return AmpersandChunks(level, in, n);
                  }});
  rows.push_back({"ampersand bits, units", kPlain, "&\x01\x02\x80", 23,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    std::vector<uint16_t> units(in, in + n);
                    for (uint16_t &u : units) {
                      u = u == 1 ? 0x126 : u == 2 ? 0x2641 : u == 0x80 ? 0xFF26 : u;
                    }
                    return AmpersandChunks(level, units.data(), n);
                  }});
  return rows;
}

TEST(HtmlScanKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(Rows());
}

}  // namespace
