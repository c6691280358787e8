// Non-printable replacement, one byte at a time.
#include "tests/models/printable_model.h"

namespace qxjmodel {

std::string ReplaceNonPrintable(const std::string &bytes, int32_t replacement) {
  std::string out;
  for (char b : bytes) {
    const unsigned char c = static_cast<unsigned char>(b);
    out += static_cast<char>(c >= 32 && c <= 127 ? c : (replacement & 255));
  }
  return out;
}

}  // namespace qxjmodel
