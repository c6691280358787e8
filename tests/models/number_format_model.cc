// Number formatting with the C library's printf, then the trimming rules step by step.
#include "tests/models/number_format_model.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace qxjmodel {

std::string DecimalText(double d) {
  if (std::isnan(d)) return "nan";
  // The longest finite value has a sign, 309 digits, the point and 99 decimals, 410 characters, so
  // nothing is cut off.
  char buf[500] = {0};
  std::snprintf(buf, sizeof buf, "%.99f", d);
  std::string t = buf;
  while (t.size() >= 4 && t[t.size() - 1] == '0' && t[t.size() - 2] == '0') t.pop_back();
  const size_t point = t.find('.');
  if (point != std::string::npos) {
    // A minus sign counts too, and zeros inside the number do not: "-105" gives 3.
    int n = 0;
    for (size_t i = 0; i < point; ++i)
      if (t[i] != '0') ++n;
    if (n >= 15) {
      t.resize(point);
    } else {
      size_t q = point + 1;
      while (q < t.size() && t[q] == '0') ++q;
      // For 0.1, n is 0 and q is 2, so the text ends at 17 as "0.100000000000000"; the last loop
      // then shortens it to "0.10".
      const size_t end = q + static_cast<size_t>(15 - n);
      if (end < t.size()) t.resize(end);
    }
  }
  while (t.size() >= 4 && t[t.size() - 1] == t[t.size() - 2]) t.pop_back();
  return t;
}

std::string ScientificText(double d, int32_t digits) {
  if (std::isnan(d)) return "nan";
  // The extra 32 characters hold the sign, first digit, point, exponent and terminating zero.
  std::vector<char> text(static_cast<size_t>(digits) + 32);
  std::snprintf(text.data(), text.size(), "%.*e", digits, d);
  return std::string(text.data()).substr(0, 498);
}

}  // namespace qxjmodel
