// The charset codecs' loops over UTF-16 units, for text the byte-level kernels do not
// take.
//
// UnitsToCharset(index, c1_kept, units, n, out): each of the n units through `index`
// (65,536 bytes: the byte of each unit, 0 where the charset has none), a unit whose
// byte is 0 dropped unless the unit is U+0000 itself; writes at most n bytes at `out`
// and returns how many. `c1_kept` says that index maps U+0080..U+009F to themselves,
// as it maps the other units below U+0100; those runs are only narrowed.
//
// WidenThroughTable(table, c1_identity, bytes, n, units): units[i] = table[bytes[i]]
// for the n bytes; `c1_identity` says that table maps 0x80..0x9F to themselves (it must
// map every other byte to itself), so that such runs are only widened.
//
// Every level gives exactly the plain loop's results. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_CHARSET_UNIT_KERNELS_H_
#define QXJ_CODECS_CHARSET_UNIT_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

int32_t UnitsToCharset(const uint8_t *index, bool c1_kept, const uint16_t *units, int32_t n,
                       unsigned char *out);
int32_t UnitsToCharsetWith(SimdLevel level, const uint8_t *index, bool c1_kept,
                           const uint16_t *units, int32_t n, unsigned char *out);

void WidenThroughTable(const uint16_t *table, bool c1_identity, const unsigned char *bytes,
                       int32_t n, uint16_t *units);
void WidenThroughTableWith(SimdLevel level, const uint16_t *table, bool c1_identity,
                           const unsigned char *bytes, int32_t n, uint16_t *units);

// The vector forms' whole blocks: each returns the units it did (and UnitsToCharsetBlocks
// the bytes written, in *written); the plain loop goes on from there.
QXJ_VEC_DECLARE(int32_t UnitsToCharsetBlocks(const uint8_t *index, bool c1_kept,
                                             const uint16_t *units, int32_t n,
                                             unsigned char *out, int32_t *written));
QXJ_VEC_DECLARE(int32_t WidenThroughTableBlocks(const uint16_t *table, bool c1_identity,
                                                const unsigned char *bytes, int32_t n,
                                                uint16_t *units));

}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_UNIT_KERNELS_H_
