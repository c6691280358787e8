// Bitwise AND, OR and XOR of two strings' stored bytes, and XOR2, which also XORs in
// each byte's position (low eight bits). The first string gives the data and the
// result's length; the second is a key repeated from its first byte as often as
// needed, and only as much of it as the data needs is used. The result is tagged
// RawBytes whatever the arguments' encodings. A nil argument, an empty first or
// second argument, a failed allocation or a host that builds no string give nil.
#ifndef QXJ_BYTES_BITWISE_H_
#define QXJ_BYTES_BITWISE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring StringAND(REALstring a, REALstring b);
REALstring StringOR(REALstring a, REALstring b);
REALstring StringXOR(REALstring a, REALstring b);
REALstring StringXOR2(REALstring a, REALstring b);
}

#endif  // QXJ_BYTES_BITWISE_H_
