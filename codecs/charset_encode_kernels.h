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

namespace qxj {

// Unit-to-byte index of a table: the lowest byte whose entry is the unit, so that the
// lookup agrees with a search of the table from entry 0 upwards. Entry 0 of both
// tables is U+0000, which lets the index store "no byte" as 0: only U+0000 itself
// maps to the byte 0. `latin1_shape` tells the vector loops what they may assume of
// U+0000..U+00FF: ASCII and U+00A0..U+00FF are their own bytes, and U+0080..U+009F
// are all their own bytes (kC1Kept) or all dropped (kC1Dropped); kOther leaves every
// character to the index.
struct CharsetByteIndex {
  enum Shape : uint8_t { kOther, kC1Kept, kC1Dropped };
  std::array<uint8_t, 65536> bytes;
  Shape latin1_shape;
};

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
  return index;
}

static_assert(escapecharsISO8859[0] == 0 && escapecharsCP1252[0] == 0);
inline constexpr CharsetByteIndex kISO8859Index = BuildByteIndex(escapecharsISO8859);
inline constexpr CharsetByteIndex kCP1252Index = BuildByteIndex(escapecharsCP1252);

static_assert(kISO8859Index.latin1_shape == CharsetByteIndex::kC1Kept);
static_assert(kCP1252Index.latin1_shape == CharsetByteIndex::kC1Dropped);
static_assert(kCP1252Index.bytes[0x20AC] == 0x80 && kCP1252Index.bytes[0x0080] == 0);

// One byte at most per character, and a character is at least one byte; the vector
// stores stay inside that too.
constexpr int64_t Utf8ToCharsetBound(int32_t n) { return n; }

int32_t Utf8ToCharset(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
                      unsigned char *out);
int32_t Utf8ToCharsetWith(SimdLevel level, const CharsetByteIndex &index,
                          const unsigned char *in, int32_t n, unsigned char *out);

}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_ENCODE_KERNELS_H_
