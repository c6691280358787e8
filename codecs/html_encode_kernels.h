// The HTML encoder's loop, over UTF-16 units or over valid UTF-8 bytes. Each character
// counts as its UTF-16 units (two for one above U+FFFF) and each unit is written as
// itself when it is ASCII other than the five markup characters, as its reference when
// the piece table names one (the apostrophe as "&#39;"), else as "&#" decimal ";".
// EncodeHtml writes the text of the n elements at `in` (bytes must be valid UTF-8
// ending with a whole character) from `out` and returns the end of what it wrote; a
// unit takes at most kHtmlLongestPiece bytes, a byte at most kHtmlLongestPerByte, and
// no store reaches more than kHtmlStoreReach bytes past the end. Every level gives
// exactly the plain loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_HTML_ENCODE_KERNELS_H_
#define QXJ_CODECS_HTML_ENCODE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// "&thetasym;" is the longest piece of one unit; '"' ("&quot;") the most one byte of
// UTF-8 becomes (a character of two bytes is at most ten, of three ten, of four
// sixteen). Stores of whole pieces and runs are 16 bytes.
inline constexpr int64_t kHtmlLongestPiece = 10;
inline constexpr int64_t kHtmlLongestPerByte = 6;
inline constexpr int64_t kHtmlStoreReach = 16;
// The room one character surely fits in, its stores included.
inline constexpr int64_t kHtmlCharacterRoom = 2 * kHtmlLongestPiece + kHtmlStoreReach;

unsigned char *EncodeHtml(const uint16_t *in, int64_t n, unsigned char *out);
unsigned char *EncodeHtml(const unsigned char *in, int64_t n, unsigned char *out);
unsigned char *EncodeHtmlWith(SimdLevel level, const uint16_t *in, int64_t n, unsigned char *out);
unsigned char *EncodeHtmlWith(SimdLevel level, const unsigned char *in, int64_t n,
                              unsigned char *out);

// The same for as long as the `room` bytes from *out surely hold what comes next, so
// that a caller need not know how much a text writes: returns how many of the n
// elements it took (whole characters; at least one where room >= kHtmlCharacterRoom,
// all of them where the room lasts) and moves *out to the end of what it wrote.
int64_t EncodeHtmlInRoom(const uint16_t *in, int64_t n, unsigned char **out, int64_t room);
int64_t EncodeHtmlInRoom(const unsigned char *in, int64_t n, unsigned char **out, int64_t room);
int64_t EncodeHtmlInRoomWith(SimdLevel level, const uint16_t *in, int64_t n, unsigned char **out,
                             int64_t room);
int64_t EncodeHtmlInRoomWith(SimdLevel level, const unsigned char *in, int64_t n,
                             unsigned char **out, int64_t room);

// The vector forms' whole blocks, while the room up to `limit` (an address) holds a
// block; each returns how far it got and moves *out on, and the plain loop goes on
// from there.
QXJ_VEC_DECLARE(int64_t EncodeHtmlBlocks(const uint16_t *in, int64_t n, unsigned char **out,
                                         uintptr_t limit));
QXJ_VEC_DECLARE(int64_t EncodeHtmlBlocks(const unsigned char *in, int64_t n, unsigned char **out,
                                         uintptr_t limit));

}  // namespace qxj

#endif  // QXJ_CODECS_HTML_ENCODE_KERNELS_H_
