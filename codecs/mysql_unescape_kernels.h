// MySQL unescaping over a buffer: a backslash and one of 0 b t n r Z " % ' \ _ become
// the byte they stand for; a backslash and any other byte are both kept, and that
// byte never starts a further escape; a trailing backslash is kept. `in` holds n
// bytes and nothing after them is read; `out` has room for UnescapeMySQLBound(n)
// bytes, which may all be written to although only the returned count is the result.
// Every level gives exactly the plain loop's bytes. (Conventions: simd/simd.h.)
#ifndef QXJ_CODECS_MYSQL_UNESCAPE_KERNELS_H_
#define QXJ_CODECS_MYSQL_UNESCAPE_KERNELS_H_

#include <cstdint>

#include "simd/level.h"
#include "simd/vec_dispatch.h"

namespace qxj {

// Unescaping never lengthens the data.
constexpr int64_t UnescapeMySQLBound(int32_t n) { return n; }

int32_t UnescapeMySQL(const unsigned char *in, int32_t n, unsigned char *out);
int32_t UnescapeMySQLWith(SimdLevel level, const unsigned char *in, int32_t n,
                          unsigned char *out);

// The vector form's whole blocks: returns how far into `in` it unescaped, *p the output
// position it reached.
QXJ_VEC_DECLARE(int32_t UnescapeMySQLBlocks(const unsigned char *in, int32_t n,
                                            unsigned char **p));

}  // namespace qxj

#endif  // QXJ_CODECS_MYSQL_UNESCAPE_KERNELS_H_
