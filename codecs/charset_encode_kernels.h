// UTF-8 text straight to single-byte charset bytes, without UTF-16 units between them:
// each character's code point goes through the charset's unit-to-byte index, and a
// character the charset lacks (every one from U+10000 up among them) is dropped.
// Utf8ToCharset writes the bytes of the n bytes at `in` into the Utf8ToCharsetBound(n)
// bytes at `out` and returns how many it wrote; every level gives exactly the plain
// loop's bytes on any input, valid UTF-8 or not. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_CHARSET_ENCODE_KERNELS_H_
#define QXJ_CODECS_CHARSET_ENCODE_KERNELS_H_

#include <array>
#include <cstdint>

#include "codecs/charset_tables.h"
#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// Unit-to-byte index of a table: the lowest byte whose entry is the unit, so that the
// lookup agrees with a search of the table from entry 0 upwards. Entry 0 of both
// tables is U+0000, which lets the index store "no byte" as 0: only U+0000 itself
// maps to the byte 0. `latin1_shape` tells the vector loops what they may assume of
// U+0000..U+00FF: ASCII and U+00A0..U+00FF are their own bytes, and U+0080..U+009F
// are all their own bytes (kC1Kept) or all dropped (kC1Dropped); kOther leaves every
// character to the index. `lead_high` and `lead_low` name, by their two nibbles, the
// lead bytes from C0 up whose characters the vector loops must leave to the index:
// lead b is one when lead_high[b >> 4] & lead_low[b & 15] is not 0. They are C0 and
// C1 (which only ever start overlong forms) and every lead of two or three bytes
// whose characters, from U+0100 up, include one the charset has; the characters of
// every other lead from C4 up are dropped.
struct CharsetByteIndex {
  enum Shape : uint8_t { kOther, kC1Kept, kC1Dropped };
  std::array<uint8_t, 65536> bytes;
  Shape latin1_shape;
  std::array<uint8_t, 16> lead_high, lead_low;
};

// Whether any character of lead b (C0..EF), overlong forms aside, has a byte.
constexpr bool LeadHasBytes(const std::array<uint8_t, 65536> &bytes, int b) {
  const int first = b < 0xE0 ? (b & 0x1F) << 6 : (b & 0x0F) << 12;
  const int count = b < 0xE0 ? 64 : 4096;
  const int lowest = b < 0xE0 ? 0x80 : 0x800;
  for (int c = first; c < first + count; ++c) {
    if (c >= lowest && bytes[c] != 0) return true;
  }
  return false;
}

constexpr CharsetByteIndex BuildByteIndex(const CharsetTable &table) {
  CharsetByteIndex index{};
  for (int k = 255; k >= 1; --k) index.bytes[table[k]] = static_cast<uint8_t>(k);
  index.bytes[table[0]] = 0;
  bool own = true, c1_own = true, c1_none = true;
  for (int c = 0; c < 0x100; ++c) {
    const bool is_own = index.bytes[c] == c;
    if (c >= 0x80 && c < 0xA0) {
      c1_own = c1_own && is_own;
      c1_none = c1_none && index.bytes[c] == 0;
    } else {
      own = own && is_own;
    }
  }
  index.latin1_shape = !own ? CharsetByteIndex::kOther
                       : c1_own ? CharsetByteIndex::kC1Kept
                       : c1_none ? CharsetByteIndex::kC1Dropped
                                 : CharsetByteIndex::kOther;
  // One bit for each high nibble of a lead, so that any set of leads can be named.
  for (int b = 0xC0; b < 0xF0; ++b) {
    const bool left = b < 0xC2 || (b >= 0xC4 && LeadHasBytes(index.bytes, b));
    if (!left) continue;
    const uint8_t bit = static_cast<uint8_t>(1u << ((b >> 4) - 0xC));
    index.lead_high[b >> 4] |= bit;
    index.lead_low[b & 15] |= bit;
  }
  return index;
}

static_assert(escapecharsISO8859[0] == 0 && escapecharsCP1252[0] == 0);
inline constexpr CharsetByteIndex kISO8859Index = BuildByteIndex(escapecharsISO8859);
inline constexpr CharsetByteIndex kCP1252Index = BuildByteIndex(escapecharsCP1252);

static_assert(kISO8859Index.latin1_shape == CharsetByteIndex::kC1Kept);
static_assert(kCP1252Index.latin1_shape == CharsetByteIndex::kC1Dropped);
static_assert(kCP1252Index.bytes[0x20AC] == 0x80 && kCP1252Index.bytes[0x0080] == 0);
// Latin-1 has nothing from U+0100 up; Windows-1252 has characters of C5, C6, CB and E2.
static_assert(kISO8859Index.lead_low[0] == 1 && kISO8859Index.lead_low[1] == 1 &&
              kISO8859Index.lead_low[2] == 0 && kISO8859Index.lead_low[5] == 0);
static_assert(kCP1252Index.lead_low[5] == 1 && kCP1252Index.lead_low[6] == 1 &&
              kCP1252Index.lead_low[0xB] == 1 && kCP1252Index.lead_low[2] == 4 &&
              kCP1252Index.lead_low[4] == 0 && kCP1252Index.lead_low[3] == 0);

// One byte at most per character, and a character is at least one byte; the vector
// stores stay inside that too.
constexpr int64_t Utf8ToCharsetBound(int32_t n) { return n; }

int32_t Utf8ToCharset(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
                      unsigned char *out);
int32_t Utf8ToCharsetWith(SimdLevel level, const CharsetByteIndex &index,
                          const unsigned char *in, int32_t n, unsigned char *out);

// The vector form over the index's parts: `table` its bytes, lead_high and lead_low its
// lead nibbles, drop_c1 for kC1Dropped (kOther never reaches it).
QXJ_VEC_DECLARE(int32_t Utf8ToCharsetBlocks(const uint8_t *table, const unsigned char *lead_high,
                                             const unsigned char *lead_low, bool drop_c1,
                                             const unsigned char *in, int32_t n,
                                             unsigned char *out));

}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_ENCODE_KERNELS_H_
