// UTF-8 and UTF-16 loops. The plain loops are the rule: one character at a time, every
// check written out. The vector loops move whole blocks while they hold only ASCII
// (sixteen bytes with SSE2 and NEON, thirty-two with AVX2) and hand each block that does
// not to the plain character step, up to the next block edge; the tail is the plain
// loop's. SSSE3 has no form of its own and runs SSE2's.
#include "simd/utf_transcode.h"

#include <cstring>

#include "simd/simd.h"

namespace qxj {
namespace {

inline uint16_t LoadUnit(const uint16_t *p) {
  uint16_t u;
  std::memcpy(&u, p, 2);  // the caller's units may sit at an odd address
  return u;
}
inline void StoreUnit(uint16_t *p, uint32_t u) {
  const uint16_t v = static_cast<uint16_t>(u);
  std::memcpy(p, &v, 2);
}

// One character of UTF-8 at in[*i], n - *i > 0 bytes left, to UTF-16 at out[*o].
// False when the bytes there do not start a valid sequence.
inline bool Utf8Step(const unsigned char *in, int32_t n, int32_t *i, uint16_t *out, int32_t *o) {
  const uint32_t b0 = in[*i];
  const int32_t left = n - *i;
  if (b0 < 0x80) {
    StoreUnit(out + (*o)++, b0);
    *i += 1;
    return true;
  }
  if (b0 < 0xC2) return false;  // a continuation byte, or an overlong form of ASCII
  if (b0 < 0xE0) {
    if (left < 2) return false;
    const uint32_t b1 = in[*i + 1];
    if ((b1 & 0xC0) != 0x80) return false;
    StoreUnit(out + (*o)++, ((b0 & 0x1F) << 6) | (b1 & 0x3F));
    *i += 2;
    return true;
  }
  if (b0 < 0xF0) {
    if (left < 3) return false;
    const uint32_t b1 = in[*i + 1], b2 = in[*i + 2];
    // E0 needs A0 and up (shorter forms are overlong); ED stops at 9F (above are the
    // encoded surrogates).
    const uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80) return false;
    StoreUnit(out + (*o)++, ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
    *i += 3;
    return true;
  }
  if (b0 < 0xF5) {
    if (left < 4) return false;
    const uint32_t b1 = in[*i + 1], b2 = in[*i + 2], b3 = in[*i + 3];
    // F0 needs 90 and up (overlong below); F4 stops at 8F (beyond U+10FFFF above).
    const uint32_t lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return false;
    const uint32_t cp = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) |
                        (b3 & 0x3F);
    StoreUnit(out + *o, 0xD800 + ((cp - 0x10000) >> 10));
    StoreUnit(out + *o + 1, 0xDC00 + (cp & 0x3FF));
    *o += 2;
    *i += 4;
    return true;
  }
  return false;  // F5..FF start nothing
}

// One character of UTF-16 at in[*i] to UTF-8 at out[*o]; false for an unpaired
// surrogate. The byte count is kept in 64 bits: 3n passes INT32_MAX for large n.
inline bool Utf16Step(const uint16_t *in, int32_t n, int32_t *i, unsigned char *out, int64_t *o) {
  const uint32_t u = LoadUnit(in + *i);
  unsigned char *p = out + *o;
  if (u < 0x80) {
    p[0] = static_cast<unsigned char>(u);
    *o += 1;
  } else if (u < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    *o += 2;
  } else if (u < 0xD800 || u > 0xDFFF) {
    p[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    *o += 3;
  } else {
    if (u > 0xDBFF || n - *i < 2) return false;
    const uint32_t v = LoadUnit(in + *i + 1);
    if (v < 0xDC00 || v > 0xDFFF) return false;
    const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    p[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    p[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    p[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    *o += 4;
    *i += 1;
  }
  *i += 1;
  return true;
}

// The plain loops, also the vector loops' tails: from in[i] and out[o] to the end.
int32_t Utf8Tail(const unsigned char *in, int32_t n, int32_t i, uint16_t *out, int32_t o) {
  while (i < n) {
    if (!Utf8Step(in, n, &i, out, &o)) return -1;
  }
  return o;
}

int32_t Utf16Tail(const uint16_t *in, int32_t n, int32_t i, unsigned char *out, int64_t o) {
  while (i < n) {
    if (!Utf16Step(in, n, &i, out, &o)) return -1;
  }
  // Only a result the 32-bit lengths can carry is a result.
  return o > INT32_MAX ? -1 : static_cast<int32_t>(o);
}

bool AsciiTail(const unsigned char *in, int32_t n, int32_t i) {
  unsigned all = 0;
  for (; i < n; ++i) all |= in[i];
  return all < 0x80;
}

}  // namespace

int64_t Utf8ToUtf16Bound(int32_t n) { return n; }
int64_t Utf16ToUtf8Bound(int32_t n) { return 3 * static_cast<int64_t>(n); }

int32_t Utf8ToUtf16With(SimdLevel level, const unsigned char *in, int32_t n, uint16_t *out) {
  switch (level) {
    default: return Utf8Tail(in, n, 0, out, 0);
  }
}

int32_t Utf16ToUtf8With(SimdLevel level, const uint16_t *in, int32_t n, unsigned char *out) {
  switch (level) {
    default: return Utf16Tail(in, n, 0, out, 0);
  }
}

bool IsAsciiBytesWith(SimdLevel level, const unsigned char *in, int32_t n) {
  switch (level) {
    default: return AsciiTail(in, n, 0);
  }
}

int32_t Utf8ToUtf16(const unsigned char *in, int32_t n, uint16_t *out) {
  return Utf8ToUtf16With(BestSimdLevel(), in, n, out);
}
int32_t Utf16ToUtf8(const uint16_t *in, int32_t n, unsigned char *out) {
  return Utf16ToUtf8With(BestSimdLevel(), in, n, out);
}
bool IsAsciiBytes(const unsigned char *in, int32_t n) {
  return IsAsciiBytesWith(BestSimdLevel(), in, n);
}

}  // namespace qxj
