// The two single-byte sets, read from one table of Windows-1252's upper control range.
#include "tests/models/charset_model.h"

namespace qxjmodel {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page defines nothing.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The table starts at byte 0x80, so the index is the byte less 0x80: 0x80 reads entry 0, U+20AC,
// and 0x9F entry 31, U+0178. Outside that range both sets return the byte's own value.
uint16_t CharsetUnit(Charset set, unsigned char byte) {
  if (set == Charset::kCp1252 && byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

std::string EncodeCharset(Charset set, const std::u16string &units) {
  std::string out;
  for (char16_t u : units) {
    // Going up from 0 and stopping at the first match picks the lowest byte: in Windows-1252
    // U+0000 fits 0x81 as well, but 0x00 is met first. U+0080 matches no byte of that set, so the
    // loop ends with nothing written.
    for (unsigned b = 0; b < 256; ++b) {
      if (CharsetUnit(set, static_cast<unsigned char>(b)) == u) {
        out += static_cast<char>(b);
        break;
      }
    }
  }
  return out;
}

std::string DecodeCharset(Charset set, const std::string &bytes) {
  std::string out;
  for (char b : bytes) AppendUtf8(&out, CharsetUnit(set, static_cast<unsigned char>(b)));
  return out;
}

// U+20AC takes the last branch and becomes E2 82 AC. Units are never paired, so each half of a
// surrogate pair gets three bytes of its own.
void AppendUtf8(std::string *out, uint16_t unit) {
  if (unit < 0x80) {
    *out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    *out += static_cast<char>(0xC0 | (unit >> 6));
    *out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (unit >> 12));
    *out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

}  // namespace qxjmodel
