// HTML encoding straight from UTF-8 bytes, with what it shares with the encoder of
// UTF-16 units. Each character counts as its UTF-16 units (two for one above U+FFFF)
// and each unit is written as that encoder writes it: ASCII other than the five markup
// characters as itself, a unit the piece table names as its reference (the apostrophe
// as "&#39;"), any other as "&#" decimal ";". EncodeHtmlUtf8 writes the text of the n
// bytes at `in`, which must be valid UTF-8 ending with a whole character, into the
// EncodeHtmlUtf8Bound(n) bytes at `out`, any of which it may write to, and returns its
// length; no store reaches more than kHtmlStoreReach bytes past that length. Runs of
// plain ASCII move a block at a time, and every level gives exactly the plain loop's
// bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_HTML_ENCODE_KERNELS_H_
#define QXJ_CODECS_HTML_ENCODE_KERNELS_H_

#include <cstdint>
#include <cstring>

#include "simd/level.h"
#include "simd/utf_character.h"

namespace qxj {

// One input byte never becomes more than six bytes ('"' is "&quot;"; a two-byte
// character is at most ten, a three-byte one ten, a four-byte one sixteen), and the
// 16-byte stores of whole pieces and blocks reach at most 16 bytes past the text.
constexpr int64_t kHtmlLongestPerByte = 6;
constexpr int64_t kHtmlStoreReach = 16;

constexpr int64_t EncodeHtmlUtf8Bound(int32_t n) {
  return kHtmlLongestPerByte * static_cast<int64_t>(n) + kHtmlStoreReach;
}

int64_t EncodeHtmlUtf8(const unsigned char *in, int32_t n, unsigned char *out);
int64_t EncodeHtmlUtf8With(SimdLevel level, const unsigned char *in, int32_t n,
                           unsigned char *out);

// "&#" + decimal + ";" for a unit above 127 (three to five digits) as one 8-byte
// store, without branches; returns its length. The four quotients are independent of
// each other, so that the digits do not wait for one division after another.
inline int DecimalReference(uint32_t value, char *out) {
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
  std::memcpy(out, bytes, 8);
  return digits + 3;
}

// The piece the encoder writes for one unit, at p: a table piece with one 16-byte
// store, a decimal reference with one 8-byte store (so p needs 16 bytes of room);
// returns the end of the piece. The same piece as the kernels write.
char *WriteHtmlPiece(uint16_t unit, char *p);

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENCODE_KERNELS_H_
