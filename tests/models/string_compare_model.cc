// Byte order, one position at a time up to the shorter run's end.
#include "tests/models/string_compare_model.h"

#include <algorithm>

namespace qxjmodel {

std::optional<int> ByteOrder(const std::string &x, const std::string &y) {
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i <= n; ++i) {
    const unsigned char a = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
    const unsigned char b = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return std::nullopt;
}

}  // namespace qxjmodel
