// Hexadecimal digits, both ways.
#include "tests/models/hex_model.h"

#include <algorithm>

namespace qxjmodel {

// Callers treat -1 differently: DecodeHex counts it as 0, DecodeHtml ends the number there, and
// DecodeQuotedPrintable drops the whole escape.
int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EncodeHex(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string DecodeHex(const std::string &text) {
  auto value = [](char c) { return std::max(HexDigitValue(static_cast<unsigned char>(c)), 0); };
  std::string out;
  // Testing i + 1 against the size keeps the second read in range and avoids an unsigned wrap on
  // empty text. "4G7" gives the single byte 0x40.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(16 * value(text[i]) + value(text[i + 1]));
  return out;
}

}  // namespace qxjmodel
