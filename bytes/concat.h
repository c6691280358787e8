// "ConcatBinaryStringsQXJ" in its five forms: the arguments' bytes as stored, one
// after another, as one RawBytes string. Nil and empty arguments add nothing; an
// empty total, a total above 0x7FFFFFF5 bytes, or a failed allocation give nil.
#ifndef QXJ_BYTES_CONCAT_H_
#define QXJ_BYTES_CONCAT_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring ConcatBinaryStringsQXJ6(REALstring a, REALstring b, REALstring c, REALstring d, REALstring e, REALstring f);
REALstring ConcatBinaryStringsQXJ5(REALstring a, REALstring b, REALstring c, REALstring d, REALstring e);
REALstring ConcatBinaryStringsQXJ4(REALstring a, REALstring b, REALstring c, REALstring d);
REALstring ConcatBinaryStringsQXJ3(REALstring a, REALstring b, REALstring c);
REALstring ConcatBinaryStringsQXJ2(REALstring a, REALstring b);
}

#endif  // QXJ_BYTES_CONCAT_H_
