// Inspection of a string's bytes as stored, whatever its encoding; nothing is
// converted, allocated or raised, and a nil string has no bytes.
// CountOccurancesQXJ: non-overlapping occurrences of find in s, leftmost first; 0 for
// a nil or empty find, or a find longer than s.
// IsASCIIString1/2: true when s has at least one byte and every byte lies in the
// mode's range: 0 (and the one-argument form) 0x00-0x7F, 1 0x20-0x7F, 2 0x20-0xFF;
// any other mode gives false.
// DetectUnicodeMarkers: the byte-order mark that s starts with, as a kind: 7
// FF FE 00 00, 6 00 00 FE FF, 1 EF BB BF, 4 FF FE, 3 FE FF, tested in that order;
// 0 for none. Only bytes that s holds are looked at.
// GetUnicodeMarkers: the mark of a kind as a new string (kind 2 is 4, kind 5 is 7),
// labelled UTF-8, UTF-16 or UTF-32 after its kind; nil for a kind outside 1-7 or when
// the host cannot build it.
#ifndef QXJ_COMPARE_BYTE_INSPECTION_H_
#define QXJ_COMPARE_BYTE_INSPECTION_H_

#include <cstdint>

#include "abi/abi.h"

extern "C" {
int32_t CountOccurancesQXJ(REALstring s, REALstring find);
int32_t DetectUnicodeMarkers(REALstring s);
REALstring GetUnicodeMarkers(int32_t kind);
unsigned char IsASCIIString1(REALstring s);
unsigned char IsASCIIString2(REALstring s, int32_t mode);
}

#endif  // QXJ_COMPARE_BYTE_INSPECTION_H_
