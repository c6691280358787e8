// Hexadecimal digits for every codec that writes or reads them: the upper-case digit
// characters, the two digits of each byte, and the value of each character. Data only,
// in plain arrays, so that the plain loops and every level's vector compilation share
// it without sharing any code.
#ifndef QXJ_SIMD_HEX_DIGITS_H_
#define QXJ_SIMD_HEX_DIGITS_H_

namespace qxj {

// Sixteen digits; the terminating zero makes it loadable as one 16-byte vector too.
alignas(16) inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two digits of a byte value, high digit first.
struct HexDigitPair {
  char c[2];
};

struct HexDigitTables {
  HexDigitPair pairs[256];
  unsigned char values[256];  // 0-9, A-F and a-f as digits, 0 for any other character
};

constexpr HexDigitTables MakeHexDigitTables() {
  HexDigitTables t{};
  for (int b = 0; b < 256; ++b) t.pairs[b] = {{kHexDigits[b >> 4], kHexDigits[b & 15]}};
  for (int c = '0'; c <= '9'; ++c) t.values[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t.values[c] = static_cast<unsigned char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t.values[c] = static_cast<unsigned char>(c - 'a' + 10);
  return t;
}

inline constexpr HexDigitTables kHexDigitTables = MakeHexDigitTables();
inline constexpr const HexDigitPair (&kHexDigitPairs)[256] = kHexDigitTables.pairs;
inline constexpr const unsigned char (&kHexDigitValues)[256] = kHexDigitTables.values;

}  // namespace qxj

#endif  // QXJ_SIMD_HEX_DIGITS_H_
