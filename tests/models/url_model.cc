// Percent-encoding and decoding, one byte at a time.
#include "tests/models/url_model.h"

#include <algorithm>

#include "tests/models/hex_model.h"

namespace qxjmodel {

// Encoding and decoding are separate single passes that share only the meaning of the low option
// bits. Text encoded under some options decodes back to the same bytes under those options.
bool UrlKeepsByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '!' || c == '*' || c == '-' || c == '.' || c == '@' || c == '_';
}

std::string EncodeUrl(const std::string &bytes, int32_t options) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Higher bits are ignored: options 41 acts as mode 1.
  const int32_t mode = options & 3;
  std::string out;
  for (unsigned char c : bytes) {
    if (UrlKeepsByte(c) || (c == '+' && (mode == 0 || mode == 3))) {
      out += static_cast<char>(c);
    } else if (c == ' ' && mode == 1) {
      out += '+';
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string DecodeUrl(const std::string &text, int32_t options) {
  const bool plus_as_space = (options & 1) != 0;
  auto value = [&](size_t at) {
    // Reading past the end and a negative digit value both yield 0, so "%4" at the end decodes to
    // 0x40, and the step of three then simply ends the loop.
    return at < text.size() ? std::max(HexDigitValue(static_cast<unsigned char>(text[at])), 0) : 0;
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '%') {
      out += static_cast<char>(16 * value(i + 1) + value(i + 2));
      i += 3;
    } else {
      out += plus_as_space && text[i] == '+' ? ' ' : text[i];
      ++i;
    }
  }
  return out;
}

}  // namespace qxjmodel
