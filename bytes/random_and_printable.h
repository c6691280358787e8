// RandomBytesStringQXJ: Length pseudo-random bytes from a generator seeded for the call
// (bytes/call_generator.h), which differs between threads and between processes
// started together. With ASCII true each byte is in 32..127 (space to DEL)
// and the result is tagged ASCII, otherwise any of 0..255 and tagged RawBytes. These
// are not bytes for keys, tokens or passwords. A Length below 1 or above the string
// size limit gives nil.
//
// ReplaceNonPrintableCharactersQXJ: the stored bytes of s with every byte outside
// 32..127 replaced by the low eight bits of replacevalue, one for one, tagged ASCII.
// A nil or empty s gives nil.
//
// A failed allocation or a host that builds no string gives nil in both.
#ifndef QXJ_BYTES_RANDOM_AND_PRINTABLE_H_
#define QXJ_BYTES_RANDOM_AND_PRINTABLE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII);
REALstring ReplaceNonPrintableCharactersQXJ(REALstring s, int32_t replacevalue);
}

#endif  // QXJ_BYTES_RANDOM_AND_PRINTABLE_H_
