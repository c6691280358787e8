// yEnc decoding of the encoded data alone (line breaks, header and trailer already
// removed by the caller): every byte becomes itself minus 42, modulo 256, and "=" with
// the byte after it becomes that byte minus 106. Nothing is skipped, and every input
// decodes. A final "=" has no byte after it and decodes as if that byte were 0 (to
// 0x96). The string form labels its bytes RawBytes. The memory-block form returns a
// new block of exactly the decoded length; when the host cannot make that block it
// raises "OutOfMemoryException" ("Failed to allocate a memoryblock with <m> bytes in
// size.") and returns nil. Nil and empty arguments give nil.
#ifndef QXJ_CODECS_YDECODE_H_
#define QXJ_CODECS_YDECODE_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
REALmemoryBlock yDecodeQXJm(REALmemoryBlock data);
REALstring yDecodeQXJs(REALstring data);
}

#endif  // QXJ_CODECS_YDECODE_H_
