// What the HTML encoder writes for one character, shared by its plain loop, by each
// level's vector form and by the encoder's appends; internal linkage, so that each
// compilation keeps its own copy (one compiled with a level's flags never serves
// another). Text is UTF-16 units, each a character of one unit, or valid UTF-8 bytes,
// whose characters count as their UTF-16 units.
#ifndef QXJ_CODECS_HTML_ENCODE_STEPS_H_
#define QXJ_CODECS_HTML_ENCODE_STEPS_H_

#include <cstdint>

#include "codecs/html_entity_table.h"
#include "simd/utf_character.h"

namespace qxj {
namespace html_steps {

// A unit below 0x80 other than the five markup characters is written as itself.
static inline bool IsPlain(uint32_t unit) {
  return unit < 0x80 && unit != '"' && unit != '&' && unit != '\'' && unit != '<' && unit != '>';
}

// "&#" + decimal + ";" for a unit above 127 (three to five digits) as one 8-byte
// store, without branches; returns its length. The four quotients are independent of
// each other, so that the digits do not wait for one division after another.
static inline int DecimalReference(uint32_t value, unsigned char *out) {
  const uint32_t q1 = value / 10, q2 = value / 100, q3 = value / 1000, q4 = value / 10000;
  // Five digits, the first in the low byte; the leading zeros are shifted out.
  const uint64_t five = (uint64_t{q4} | uint64_t{q3 - 10 * q4} << 8 | uint64_t{q2 - 10 * q3} << 16 |
                         uint64_t{q1 - 10 * q2} << 24 | uint64_t{value - 10 * q1} << 32) +
                        0x3030303030ull;
  const int digits = 3 + (value >= 1000) + (value >= 10000);
  const uint64_t kept = five >> (8 * (5 - digits));
  const uint64_t text = 0x2326ull | kept << 16 | uint64_t{';'} << (8 * (digits + 2));
  unsigned char bytes[8];
  for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(text >> (8 * k));
  __builtin_memcpy(out, bytes, 8);
  return digits + 3;
}

// Out of line, so that the vector loops, which inline the rest of a piece, stay small.
[[gnu::noinline]] static unsigned char *WriteDecimalReference(uint32_t unit, unsigned char *p) {
  return p + DecimalReference(unit, p);
}

// The piece of one unit at p: a table piece with one 16-byte store, a decimal
// reference with one 8-byte store (so p needs 16 bytes of room); returns its end.
static inline unsigned char *WritePiece(uint16_t unit, unsigned char *p) {
  const uint16_t piece = unit <= kHighestEscapeCode ? encoderpieceofunit[unit] : kDecimalPiece;
  if (piece != kDecimalPiece) {
    const EscapeReference &ref = encoderpieces[piece];
    __builtin_memcpy(p, ref.bytes, 16);
    return p + static_cast<unsigned char>(ref.bytes[15]);
  }
  return WriteDecimalReference(unit, p);
}

// The units of the character at c, and how many elements it takes.
static inline Utf8Character CharacterAt(const uint16_t *c) { return {{*c, 0}, 1, 1}; }
static inline Utf8Character CharacterAt(const unsigned char *c) { return ReadUtf8Character(c); }

// The pieces of the character at c; *length is set to its elements.
template <class Unit>
[[gnu::always_inline]] static inline unsigned char *WriteCharacter(const Unit *c, int32_t *length,
                                                                 unsigned char *p) {
  const Utf8Character ch = CharacterAt(c);
  p = WritePiece(ch.units[0], p);
  if (sizeof(Unit) == 1 && ch.count == 2) p = WritePiece(ch.units[1], p);
  *length = ch.length;
  return p;
}

// From in[i] to in[n], a character at a time; returns the end of what it wrote. A
// lead byte whose sequence would run past the end (only in bytes that are not UTF-8)
// ends the loop.
template <class Unit>
static inline unsigned char *EncodeFrom(const Unit *in, int64_t i, int64_t n, unsigned char *p) {
  while (i < n) {
    const uint32_t c = in[i];
    if (IsPlain(c)) {
      *p++ = static_cast<unsigned char>(c);
      ++i;
      continue;
    }
    if (sizeof(Unit) == 1 && (c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4) > n - i) break;
    int32_t length = 0;
    p = WriteCharacter(in + i, &length, p);
    i += length;
  }
  return p;
}

}  // namespace html_steps
}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENCODE_STEPS_H_
