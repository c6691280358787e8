// Results that are doubles, or text made from doubles, checked against bit patterns
// computed once in IEEE double arithmetic. A model compiled for the same target would
// share its rounding (x87's extended precision on 32-bit x86, a fused multiply-add
// elsewhere); these constants do not, so every target must give exactly these bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;
using Metric = double(REALstring, REALstring);
using StrFn = REALstring(double);
using ScientificFn = REALstring(double, int32_t);

// Compares two string distances and two number formatters with stored constants, down to the last
// bit or character. The fixture looks up the four methods by their declarations, and the tests
// feed them tables of cases. Expected and actual scores both pass through Bits(), so a mismatch is
// reported as two hex patterns; numbers to be formatted start as bit patterns and are compared as
// text.
class IeeeResultsTest : public qxjtest::PluginTest {
 protected:
  Metric *jaro_winkler_ =
      Method<Metric>("JaroWinklerDistanceQXJ(a as string, b as string) as double");
  Metric *levenshtein_ =
      Method<Metric>("LevenshteinDistanceQXJ(a as string, b as string) as double");
  StrFn *str_ = Method<StrFn>("StrQXJ(d as double) as string");
  ScientificFn *scientific_ =
      Method<ScientificFn>("ScientificStrQXJ(d as double, digits as integer) as string");
};

// Fixed-width hex tells apart doubles that compare equal, such as 0.0 and -0.0. The text takes 18
// characters and a NUL, well inside the 32.
std::string Bits(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
  return text;
}

TEST_F(IeeeResultsTest, SimilarityScoresHaveTheSameBitsEverywhere) {
  struct Case {
    const char *a, *b;
    uint64_t jaro_winkler, levenshtein;
  };
  // The Levenshtein column is edits over the length of the shorter text: kitten and sitting are 3
  // edits apart over 6 characters, 0.5. MARTHA and MARHTA give 1/6, so a swap of neighbours counts
  // once, and Straße gives 2/6, counted in characters and not bytes. The Jaro-Winkler column is a
  // distance as well, about 0.039 for MARTHA, 1 minus the similarity of 0.961.
  const Case cases[] = {
      {"MARTHA", "MARHTA", 0x3FA3E93E93E93E90, 0x3FC5555555555555},
      {"DIXON", "DICKSONX", 0x3FC7E4B17E4B17E8, 0x3FE999999999999A},
      {"JELLYFISH", "SMELLYFISH", 0x3FBA8C536FE1A8C0, 0x3FCC71C71C71C71C},
      {"crate", "trace", 0x3FD1111111111110, 0x3FD999999999999A},
      {"dwayne", "duane", 0x3FC47AE147AE1478, 0x3FD999999999999A},
      {"abcde", "abcxyz", 0x3FCAE147AE147AE0, 0x3FE3333333333333},
      {"Stra\xC3\x9F" "e", "Strasse", 0x3FB7297297297298, 0x3FD5555555555555},
      {"the quick brown fox jumps over the lazy dog",
       "the quick brown fox jumped over a lazy dog", 0x3FAB61605B152BF0, 0x3FBE79E79E79E79E},
      {"kitten", "sitting", 0x3FD0410410410410, 0x3FE0000000000000},
      {"saturday", "sunday", 0x3FCC7AE147AE1478, 0x3FE0000000000000},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
       "baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       0x3F8CFB80651858C0, 0x3F9D41D41D41D41D},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const Str a = Str::Text(c.a), b = Str::Text(c.b);
    EXPECT_EQ(Bits(Call(jaro_winkler_, a, b)), Bits(std::bit_cast<double>(c.jaro_winkler)));
    EXPECT_EQ(Bits(Call(levenshtein_, a, b)), Bits(std::bit_cast<double>(c.levenshtein)));
  }
}

TEST_F(IeeeResultsTest, NumberTextIsTheSameEverywhere) {
  struct Case {
    uint64_t bits;
    const char *plain, *four, *seventeen;
  };
  // The last row is the double nearest 1e23: the plain text spells out its exact value,
  // 99999999999999991611392, while four digits after the point round it to 1.0000e+23.
  const Case cases[] = {
      {0x3FB999999999999A, "0.10", "1.0000e-01", "1.00000000000000006e-01"},  // 0.1
      {0x3FD5555555555555, "0.3", "3.3333e-01", "3.33333333333333315e-01"},   // 1/3
      {0x4004000000000000, "2.50", "2.5000e+00", "2.50000000000000000e+00"},
      {0x444B1AE4D6E2EF50, "1000000000000000000000.0", "1.0000e+21", "1.00000000000000000e+21"},
      {0x419D6F3454800000, "123456789.1250", "1.2346e+08", "1.23456789125000000e+08"},
      {0x0000000000000001, "0.0", "4.9407e-324", "4.94065645841246544e-324"},  // denormal
      {0x8000000000000000, "-0.0", "-0.0000e+00", "-0.00000000000000000e+00"},
      {0x3F202E85BE111841, "0.0001234567889", "1.2346e-04", "1.23456788999999997e-04"},
      {0x44B52D02C7E14AF6, "99999999999999991611392", "1.0000e+23", "9.99999999999999916e+22"},
  };
  for (const Case &c : cases) {
    // Starting from the bits keeps decimal parsing out of the test.
    const double d = std::bit_cast<double>(c.bits);
    SCOPED_TRACE(Bits(d));
    EXPECT_EQ(Call(str_, d).bytes(), c.plain);
    EXPECT_EQ(Call(scientific_, d, 4).bytes(), c.four);
    EXPECT_EQ(Call(scientific_, d, 17).bytes(), c.seventeen);
  }
  // The largest double keeps every one of its 309 integer digits.
  const std::string largest = Call(str_, std::bit_cast<double>(uint64_t{0x7FEFFFFFFFFFFFFF})).bytes();
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.substr(0, 20), "17976931348623157081");
  // Starts at 301, so it compares the last 8 of the 309 digits.
  EXPECT_EQ(largest.substr(301), "24858368");
}

}  // namespace
