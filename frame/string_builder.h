// The plugin's own result builders, not host entry points: REALBuildUnicodeString is
// implemented here, on top of the host's string routines. Both return a new host
// string holding one reference, which the method returns to the host or drops, or
// nil. A length outside 1..0x7FFFFFFE never reaches the host: the builders return nil,
// so an empty result is always nil.
#ifndef QXJ_FRAME_STRING_BUILDER_H_
#define QXJ_FRAME_STRING_BUILDER_H_

#include <cstdint>

#include "abi/abi.h"
#include "frame/limits.h"

namespace qxj {

// A string of `length` bytes tagged `encoding` (left untagged when the host lacks
// "REALSetStringEncoding").
REALstring BuildHostString(const void *bytes, int32_t length, uint32_t encoding);

// As BuildHostString, except that UTF-16 units (0x0100) and UTF-32 units (0x0C000100,
// narrowed to their low 16 bits) become a UTF-8 string through the host's converter.
// `bytes` null gives nil.
REALstring REALBuildUnicodeString(const void *bytes, int64_t length, uint32_t encoding);

// True when UTF-8 bytes the plugin writes itself, built with BuildHostString and the
// label UTF-8, are the string REALBuildUnicodeString would make of the same text as
// UTF-16 units without an unpaired surrogate: the fast paths are on and the host has
// the three entry points that path goes through (building, tagging, converting).
// Without one of them the host's path gives nil or another string, so callers keep it.
// Only the converter's presence counts, not whether it works: a result written here
// asks no conversion, so a converter that would answer nil cannot make it fail.
bool BuildsUTF8Directly();

// The text's UTF-8 result written by the plugin (`length` bytes at `bytes`): nil, and
// *decided true, when it is too long for a string, as it would be the host's way too;
// otherwise the string built with the label UTF-8, and *decided whether the host built
// it. When *decided is false the caller goes the host's way, which then decides.
REALstring BuildUTF8Result(const unsigned char *bytes, int64_t length, bool *decided);

}  // namespace qxj

#endif  // QXJ_FRAME_STRING_BUILDER_H_
