// The URL codec's tables and single-byte steps, shared by its plain loops and by each
// level's vector form: what each byte is written as, what a byte outside an escape
// decodes to, which bytes the encoder keeps (by nibbles, for the vector lookups), and
// the byte of two digits. Data in plain arrays and functions of internal linkage, so
// that each compilation keeps its own copy (one compiled with a level's flags never
// serves another).
#ifndef QXJ_CODECS_URL_STEPS_H_
#define QXJ_CODECS_URL_STEPS_H_

#include <cstdint>

#include "simd/hex_digits.h"

namespace qxj {
namespace url_steps {

// A byte's text padded to four bytes, written with one store, and its length.
struct Escape {
  char text[3];
  unsigned char length;
};
static_assert(sizeof(Escape) == 4);

struct EscapeTable {
  Escape of[256];
};

constexpr bool StandsForItself(int b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
         b == '!' || b == '*' || b == '-' || b == '.' || b == '@' || b == '_';
}

constexpr EscapeTable MakeEscapes(bool space_as_plus, bool escape_plus) {
  EscapeTable t{};
  for (int b = 0; b < 256; ++b) {
    if (StandsForItself(b)) {
      t.of[b] = {{static_cast<char>(b), 0, 0}, 1};
    } else {
      t.of[b] = {{'%', kHexDigits[b >> 4], kHexDigits[b & 15]}, 3};
    }
  }
  if (space_as_plus) t.of[' '] = {{'+', 0, 0}, 1};
  t.of['+'] = escape_plus ? Escape{{'%', '2', 'B'}, 3} : Escape{{'+', 0, 0}, 1};
  return t;
}

// Indexed by options AND 3.
inline constexpr EscapeTable kEscapes[4] = {
    MakeEscapes(false, false),  // "%20", "+"
    MakeEscapes(true, true),    // "+", "%2B"
    MakeEscapes(false, true),   // "%20", "%2B"
    MakeEscapes(false, false),  // as 0
};

// Whether the encoder writes a space as "+".
constexpr bool SpaceAsPlus(int32_t options) { return (options & 3) == 1; }

// Writes the text of b at p and returns the position after it.
static inline unsigned char *EncodeOne(unsigned char b, const EscapeTable &table,
                                       unsigned char *p) {
  const Escape &e = table.of[b];
  __builtin_memcpy(p, &e, sizeof e);
  return p + e.length;
}

// The bytes written as one byte, by nibbles, for the byte-shuffle loops: a byte is
// kept when kStayHighNibble[b >> 4] & kStayLowNibbles[options & 3][b & 15] is not zero.
// Only bytes 0x20..0x7F are ever kept, one bit for each of their six high nibbles; the
// tables are made from the encoder's own, so the two cannot disagree.
struct NibbleTable {
  unsigned char of[16];
};
inline constexpr NibbleTable kStayHighNibble = {{0, 0, 1, 2, 4, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr NibbleTable MakeStayLowNibbles(const EscapeTable &table) {
  NibbleTable t{};
  for (int b = 0; b < 256; ++b) {
    if (table.of[b].length == 1) {
      t.of[b & 15] = static_cast<unsigned char>(t.of[b & 15] | kStayHighNibble.of[b >> 4]);
    }
  }
  return t;
}

constexpr bool KeptOnlyFrom0x20To0x7F(const EscapeTable &table) {
  for (int b = 0; b < 256; ++b) {
    if (table.of[b].length == 1 && (b < 0x20 || b > 0x7F)) return false;
  }
  return true;
}
static_assert(KeptOnlyFrom0x20To0x7F(kEscapes[0]) && KeptOnlyFrom0x20To0x7F(kEscapes[1]) &&
              KeptOnlyFrom0x20To0x7F(kEscapes[2]));

inline constexpr NibbleTable kStayLowNibbles[4] = {
    MakeStayLowNibbles(kEscapes[0]), MakeStayLowNibbles(kEscapes[1]),
    MakeStayLowNibbles(kEscapes[2]), MakeStayLowNibbles(kEscapes[3])};

// What the decoder writes for a byte outside an escape ("+" as a space when asked).
struct ByteTable {
  unsigned char of[256];
};

constexpr ByteTable MakePlainBytes(bool plus_as_space) {
  ByteTable t{};
  for (int b = 0; b < 256; ++b) t.of[b] = static_cast<unsigned char>(b);
  if (plus_as_space) t.of['+'] = ' ';
  return t;
}

// Indexed by plus_as_space.
inline constexpr ByteTable kPlainBytes[2] = {MakePlainBytes(false), MakePlainBytes(true)};

// The byte of the two digits at `digits`.
static inline unsigned char EscapedByte(const unsigned char *digits) {
  return static_cast<unsigned char>((kHexDigitValues[digits[0]] << 4) | kHexDigitValues[digits[1]]);
}

}  // namespace url_steps
}  // namespace qxj

#endif  // QXJ_CODECS_URL_STEPS_H_
