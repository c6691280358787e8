// Single-byte charset bytes straight to UTF-8: each byte's UTF-8 sequence comes from a
// 256-entry table made at compile time from the charset's table of units, and runs of
// ASCII, which every charset here maps to themselves, move sixteen bytes at a time.
// CharsetToUtf8 writes the sequences of the n bytes at `in` into the
// CharsetToUtf8Bound(table, n) bytes at `out` and returns how many it wrote; every
// level gives exactly the plain loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_CHARSET_KERNELS_H_
#define QXJ_CODECS_CHARSET_KERNELS_H_

#include <array>
#include <cstdint>

#include "codecs/charset_tables.h"
#include "simd/level.h"
#include "simd/utf_character.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// Up to three bytes of UTF-8 and their count, four bytes in all, so that the loop
// copies an entry whole and steps by its count.
struct Utf8Sequence {
  unsigned char bytes[3];
  unsigned char length;
};

struct CharsetUtf8Table {
  std::array<Utf8Sequence, 256> sequences;
  int32_t widest;  // the longest sequence, for the bound
};

constexpr CharsetUtf8Table BuildUtf8Table(const CharsetTable &units) {
  CharsetUtf8Table table{};
  table.widest = 1;
  for (int b = 0; b < 256; ++b) {
    unsigned char bytes[4] = {};
    const int length = EncodeUtf8(units[b], bytes);  // units are below U+10000
    Utf8Sequence &s = table.sequences[b];
    s = {{bytes[0], bytes[1], bytes[2]}, static_cast<unsigned char>(length)};
    if (s.length > table.widest) table.widest = s.length;
  }
  return table;
}

inline constexpr CharsetUtf8Table kISO8859Utf8 = BuildUtf8Table(escapecharsISO8859);
inline constexpr CharsetUtf8Table kCP1252Utf8 = BuildUtf8Table(escapecharsCP1252);

// The widest sequence per byte, and 3 more: the loop copies four bytes for every entry,
// also for a last one of a single byte.
constexpr int64_t CharsetToUtf8Bound(const CharsetUtf8Table &table, int32_t n) {
  return table.widest * static_cast<int64_t>(n) + 3;
}

int64_t CharsetToUtf8(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
                      unsigned char *out);
int64_t CharsetToUtf8With(SimdLevel level, const CharsetUtf8Table &table,
                          const unsigned char *in, int32_t n, unsigned char *out);

// The vector form over the table's sequences; c1_is_identity when bytes 0x80..0x9F
// stand for U+0080..U+009F (two bytes of UTF-8 each).
QXJ_VEC_DECLARE(int64_t CharsetToUtf8Blocks(const Utf8Sequence *sequences, bool c1_is_identity,
                                            const unsigned char *in, int32_t n,
                                            unsigned char *out));

}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_KERNELS_H_
