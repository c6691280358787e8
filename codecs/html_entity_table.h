// The entity table shared by the HTML encoder and decoder: the 252 character entity
// references of HTML 4.01 (Latin-1, symbols and special characters) plus apos, in
// ascending order of code, followed by a row with code 0 and no name. No code and no
// name occurs twice, so a lookup by code or by exact (case-sensitive) name finds at
// most one row. Both lookups run in constant time over indexes fixed at compile time:
// a row number per code, and a hash of the names packed into 64 bits. Each row also
// has its reference "&name;" ready to be stored as one 16-byte block.
#ifndef QXJ_CODECS_HTML_ENTITY_TABLE_H_
#define QXJ_CODECS_HTML_ENTITY_TABLE_H_

#include <array>
#include <cstdint>

namespace qxj {

struct EscapeCode {
  uint32_t code;
  const char *name;  // without "&" and ";"
};

constexpr int kEscapeCodeCount = 253;
constexpr int kLongestEscapeName = 8;

extern const EscapeCode escapecodes[kEscapeCodeCount + 1];

// "&name;" of a row in the first bytes of 16, the rest zero but the last, which holds
// the number of bytes that count (4 to 10).
struct EscapeReference {
  char bytes[16];
  int length() const { return static_cast<unsigned char>(bytes[15]); }
};
extern const std::array<EscapeReference, kEscapeCodeCount> escapereferences;

// Row number by code for every code up to the highest in the table (9830); 0xFF
// where no row has the code.
constexpr uint32_t kHighestEscapeCode = 9830;
extern const std::array<uint8_t, kHighestEscapeCode + 1> escapecoderows;

// The row number of the code `unit`, or -1.
inline int EscapeRowForUnit(uint16_t unit) {
  if (unit > kHighestEscapeCode) return -1;
  const uint8_t row = escapecoderows[unit];
  return row == 0xFF ? -1 : row;
}

// What the HTML encoder writes for each unit up to kHighestEscapeCode, as pieces in
// the same 16-byte form: entries 0..127 are the units below 128 (each itself, but
// the markup characters as their references and the apostrophe as "&#39;"), entry
// 128 + r is row r's reference. encoderpieceofunit gives a unit's entry, or
// kDecimalPiece when the unit is written as a decimal reference.
constexpr uint16_t kDecimalPiece = 0xFFFF;
extern const std::array<EscapeReference, 128 + kEscapeCodeCount> encoderpieces;
extern const std::array<uint16_t, kHighestEscapeCode + 1> encoderpieceofunit;

// The decimal digits of the units' hundreds and of what is left, for the encoder's
// "&#N;": decimalhundreds[h] holds the digits of h (1 to 3, the first in the low
// byte) and their count in the top byte, decimalpairs[r] the two digits of r, "00"
// to "99", the first in the low byte.
extern const std::array<uint32_t, 656> decimalhundreds;
extern const std::array<uint16_t, 100> decimalpairs;

// The row whose code is `unit`, or nullptr.
const EscapeCode *EscapeCodeForUnit(uint16_t unit);

// Names packed into 64 bits, first character in the low byte, in an open-addressing
// hash of 1024 slots (a quarter full) with linear probing that never wraps: a name
// lies at most kEscapeProbes - 1 slots past its home, and the slots past the last
// home hold the names pushed there. An empty slot holds 0, which is no name's key.
// Names hold no zero byte, so keys tell names apart. A lookup reads at most the few
// slots a key may lie in.
constexpr int kEscapeHashBits = 10;
constexpr int kEscapeProbes = 3;
struct EscapeNameHash {
  uint64_t keys[(1u << kEscapeHashBits) + kEscapeProbes - 1];
  uint8_t rows[(1u << kEscapeHashBits) + kEscapeProbes - 1];
  bool distinct;  // false if some name occurs twice
  bool near;      // false if some name lies kEscapeProbes or more slots past its home
};
extern const EscapeNameHash escapenamehash;

constexpr uint32_t EscapeHashSlot(uint64_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kEscapeHashBits));
}

// The row whose packed name is `key`, or kEscapeCodeCount (the row of code 0) when
// none is; key 0 finds none either.
inline uint32_t EscapeRowForKey(uint64_t key) {
  const uint32_t slot = EscapeHashSlot(key);
  for (uint32_t k = 0; k < kEscapeProbes && key != 0; ++k) {
    const uint64_t at = escapenamehash.keys[slot + k];
    if (at == key) return escapenamehash.rows[slot + k];
    if (at == 0) break;
  }
  return kEscapeCodeCount;
}

// The row whose packed name is `key`, or nullptr.
inline const EscapeCode *EscapeCodeForKey(uint64_t key) {
  const uint32_t row = EscapeRowForKey(key);
  return row == kEscapeCodeCount ? nullptr : &escapecodes[row];
}

// The row whose name is exactly the `length` UTF-16 units at `body`, or nullptr
// (also for a length of 0 or less, or beyond the longest name).
const EscapeCode *EscapeCodeForName(const uint16_t *body, int32_t length);

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENTITY_TABLE_H_
