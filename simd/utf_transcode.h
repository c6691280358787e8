// Validated transcoding between UTF-8 and UTF-16 (host order), and the ASCII test, for
// the plugin's text views and the reference host's converter alike. Validation and
// conversion are one pass; an invalid input gives -1 and leaves the caller to decide
// what it means (a UTF-8 result too long for a 32-bit length gives -1 as well). `in`
// may be unaligned, n >= 0, nothing is read past in + n and nothing written past the
// bound. (Conventions: simd/simd.h.)
#ifndef QXJ_SIMD_UTF_TRANSCODE_H_
#define QXJ_SIMD_UTF_TRANSCODE_H_

#include <cstdint>

#include "simd/level.h"

namespace qxj {

// n bytes of UTF-8 → UTF-16 units. Strict: overlong forms, encoded surrogates (ED A0..ED BF),
// values above U+10FFFF, bytes C0 C1 F5..FF, stray continuation bytes and a sequence cut by
// the end all make the input invalid. Returns the number of units written at out (room for
// Utf8ToUtf16Bound(n) = n units), or -1 when the input is not valid UTF-8 (out unspecified).
int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out);
int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out);
int64_t Utf8ToUtf16Bound(int32_t n);
// The number of units Utf8ToUtf16 would write for the n bytes at in, or -1 exactly
// when it would give -1; writes nothing. For callers that read valid UTF-8 in place.
int32_t Utf8ToUtf16Length(const unsigned char *in, int32_t n);
int32_t Utf8ToUtf16LengthWith(SimdLevel level, const unsigned char *in, int32_t n);
// n UTF-16 units → UTF-8. Returns the bytes written at out (room for Utf16ToUtf8Bound(n) = 3n),
// or -1 when a unit is an unpaired surrogate (out unspecified).
int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out);
int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out);
int64_t Utf16ToUtf8Bound(int32_t n);
// True when all n bytes are below 0x80.
bool IsAsciiBytes(const unsigned char *in, int32_t n);
bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n);

}  // namespace qxj

#endif  // QXJ_SIMD_UTF_TRANSCODE_H_
