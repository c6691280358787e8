// What the HTML encoder writes for one character, shared by its plain loop, by each
// level's vector form and by the encoder's appends; internal linkage, so that each
// compilation keeps its own copy (one compiled with a level's flags never serves
// another). Text is UTF-16 units, each a character of one unit, or valid UTF-8 bytes,
// whose characters count as their UTF-16 units.
#ifndef QXJ_CODECS_HTML_ENCODE_STEPS_H_
#define QXJ_CODECS_HTML_ENCODE_STEPS_H_

#include <bit>
#include <cstdint>

#include "codecs/html_encode_kernels.h"
#include "codecs/html_entity_table.h"
#include "simd/utf_character.h"

namespace qxj {
namespace html_steps {

// A unit below 0x80 other than the five markup characters is written as itself.
static inline bool IsPlain(uint32_t unit) {
  return unit < 0x80 && unit != '"' && unit != '&' && unit != '\'' && unit != '<' && unit != '>';
}

// "&#" + decimal + ";" for a unit above 127 (three to five digits) as one 8-byte
// store, without branches; returns its length. The digits come from two tables: those
// of the hundreds (one to three), then the last two.
static_assert(std::endian::native == std::endian::little);
static inline int DecimalReference(uint32_t value, unsigned char *out) {
  const uint32_t hundreds = value / 100;
  const uint32_t high = decimalhundreds[hundreds];
  const uint32_t count = high >> 24;
  const uint64_t text = 0x2326ull | uint64_t{high & 0xFFFFFF} << 16 |
                        (uint64_t{decimalpairs[value - 100 * hundreds]} | uint64_t{';'} << 16)
                            << (16 + 8 * count);
  __builtin_memcpy(out, &text, 8);
  return static_cast<int>(count) + 5;
}

static inline unsigned char *WriteDecimalReference(uint32_t unit, unsigned char *p) {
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

// From in[*at] to in[n], a character at a time, while the room up to `limit` holds
// what the next character writes and stores; returns the end of what it wrote and
// moves *at on. A lead byte whose sequence would run past the end (only in bytes that
// are not UTF-8) ends the text.
template <class Unit>
static inline unsigned char *EncodeFrom(const Unit *in, int64_t *at, int64_t n, unsigned char *p,
                                        uintptr_t limit) {
  int64_t i = *at;
  while (i < n && reinterpret_cast<uintptr_t>(p) + kHtmlCharacterRoom <= limit) {
    const uint32_t c = in[i];
    if (IsPlain(c)) {
      *p++ = static_cast<unsigned char>(c);
      ++i;
      continue;
    }
    if (sizeof(Unit) == 1 && (c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4) > n - i) {
      i = n;
      break;
    }
    int32_t length = 0;
    p = WriteCharacter(in + i, &length, p);
    i += length;
  }
  *at = i;
  return p;
}

}  // namespace html_steps
}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENCODE_STEPS_H_
