// Number texts through the plugin as the host calls it: the trimmed decimal form and
// the exponent form, their labels, and the bounds on the exponent form's work.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "tests/models/number_format_model.h"
#include "tests/support/plugin_test.h"

namespace qxjtest {
namespace {

using ScientificFn = REALstring(double, int32_t);
using DecimalFn = REALstring(double);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();
const double kLargestSubnormal = std::nextafter(std::numeric_limits<double>::min(), 0.0);

class NumberFormatTest : public PluginTest {
 protected:
  ScientificFn *scientific_ =
      Method<ScientificFn>("ScientificStrQXJ(d as double, digits as integer) as string");
  DecimalFn *decimal_ = Method<DecimalFn>("StrQXJ(d as double) as string");

  // The text of a result that must be an ASCII-labelled string.
  static std::string AsciiText(const Result &r) {
    EXPECT_FALSE(r.nil());
    EXPECT_EQ(r.encoding(), static_cast<uint32_t>(kEncodingASCII));
    return r.bytes();
  }
};

TEST_F(NumberFormatTest, DecimalTextIsTrimmed) {
  struct Case {
    double d;
    const char *text;
  };
  const Case cases[] = {
      // Trailing zeros keep one zero, also after a non-zero decimal.
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {1.5, "1.50"},
      {0.25, "0.250"},
      // Cut after 15 counted characters, then repeated tails shrink to one.
      {0.3, "0.29"},
      {0.1, "0.10"},
      {123.456, "123.4560"},
      {-123.456, "-123.4560"},
      {1.0 / 3.0, "0.3"},
      {4.0 / 3.0, "1.3"},
      {99.99, "99.989"},
      {5.55, "5.549"},
      {std::numbers::pi, "3.14159265358979"},
      {1.0 / 7.0, "0.142857142857142"},
      {123456789012.34567, "123456789012.3456"},
      // The minus sign counts, zeros of the integer part do not.
      {-1.0 / 3.0, "-0.3"},
      {1000000000000000.5, "1000000000000000.50"},
      {1e20, "100000000000000000000.0"},
      // Zeros right after the point are free; the 99th decimal is the last.
      {1e-5, "0.000010"},
      {1e-7, "0.00000009"},
      {1e-100, "0.0"},
      {kTrueMin, "0.0"},
      // 15 counted characters drop the point; the tail rule may eat integer digits.
      {11111111111111.0, "11111111111111.0"},
      {111111111111111.0, "111"},
      {1234567890123456.0, "1234567890123456"},
      {kNaN, "nan"},
      {-kNaN, "nan"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AsciiText(Call(decimal_, c.d)), c.text);
  }
}

TEST_F(NumberFormatTest, DecimalTextOfTheLargestDoublesKeepsEveryIntegerDigit) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", kMax);
  EXPECT_EQ(std::string(digits).size(), 309u);
  EXPECT_EQ(AsciiText(Call(decimal_, kMax)), digits);
  EXPECT_EQ(AsciiText(Call(decimal_, -kMax)), std::string("-") + digits);
}

TEST_F(NumberFormatTest, DecimalPointIgnoresTheProcessLocale) {
  // POSIX names, then the Windows C runtime's.
  const char *const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                    "nl_NL.UTF-8", "ru_RU.UTF-8", "German_Germany.1252",
                                    "French_France.1252"};
  const char *found = nullptr;
  for (const char *name : candidates) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string decimal = AsciiText(Call(decimal_, 123.456));
  const std::string scientific = AsciiText(Call(scientific_, 12345.678, 3));
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(decimal, "123.4560");
  EXPECT_EQ(scientific, "1.235e+04");
}

TEST_F(NumberFormatTest, ScientificText) {
  struct Case {
    double d;
    int32_t digits;
    const char *text;
  };
  const Case cases[] = {
      {12345.678, 3, "1.235e+04"},
      {-0.5, 0, "-5e-01"},
      {0.0, 2, "0.00e+00"},
      {-0.0, 1, "-0.0e+00"},
      {kTrueMin, 2, "4.94e-324"},
      {kMax, 4, "1.7977e+308"},
      {kNaN, 2, "nan"},
      {-kNaN, 0, "nan"},
      {kInf, 3, "inf"},
      {-kInf, 3, "-inf"},
      // A negative count formats with no decimals.
      {12345.678, -1, "1e+04"},
      {-0.5, -2, "-5e-01"},
      {12345.678, std::numeric_limits<int32_t>::min(), "1e+04"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " digits " + std::to_string(c.digits));
    EXPECT_EQ(AsciiText(Call(scientific_, c.d, c.digits)), c.text);
  }
}

TEST_F(NumberFormatTest, ScientificTextIsCutAt498Characters) {
  // 1.5 with k digits is k + 6 characters long: 492 fits, 493 loses its last
  // exponent digit. From about 767 decimals on every double is exact, so a larger
  // count only adds zeros; the largest counts must still finish at once.
  const double values[] = {1.5, -std::numbers::pi, 1.0 / 3.0, kTrueMin, kLargestSubnormal, kMax, -1e-300};
  const int32_t counts[] = {99, 100, 492, 493, 494, 766, 799, 800, 801, 1000, 100000};
  for (double d : values) {
    for (int32_t digits : counts) {
      SCOPED_TRACE(std::to_string(d) + " digits " + std::to_string(digits));
      const std::string text = AsciiText(Call(scientific_, d, digits));
      EXPECT_EQ(text, qxjmodel::ScientificText(d, digits));
      EXPECT_LE(text.size(), 498u);
    }
    const std::string huge = AsciiText(Call(scientific_, d, std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(huge, qxjmodel::ScientificText(d, 100000));
  }
  EXPECT_EQ(AsciiText(Call(scientific_, 1.5, 492)).size(), 498u);
  EXPECT_EQ(AsciiText(Call(scientific_, 1.5, 492)).substr(494), "e+00");
  EXPECT_EQ(AsciiText(Call(scientific_, 1.5, 493)).substr(495), "e+0");
}

TEST_F(NumberFormatTest, NoStringFromTheHostGivesNil) {
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(decimal_, 1.5).nil());
  EXPECT_TRUE(Call(scientific_, 1.5, 3).nil());
  EXPECT_TRUE(Call(decimal_, kNaN).nil());
}

}  // namespace
}  // namespace qxjtest
