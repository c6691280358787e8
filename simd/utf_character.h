// One character in UTF-8 and in UTF-16 (host order): the one place that encodes and
// decodes it, for the kernels' plain steps, the codecs and the reference host alike.
// What each function reads is stated with it; none reads more than that. A code point
// here is at most U+10FFFF and never a surrogate, unless a function says otherwise.
// The functions have internal linkage, so that the copy a vector level's compilation
// makes with its flags never serves another caller.
#ifndef QXJ_SIMD_UTF_CHARACTER_H_
#define QXJ_SIMD_UTF_CHARACTER_H_

#include <cstdint>

namespace qxj {
namespace {

// The UTF-8 form of code point cp (any value below 0x110000; a surrogate is encoded
// as its three bytes) at p: 1 to 4 bytes, their count returned.
[[gnu::always_inline]] constexpr int EncodeUtf8(uint32_t cp, unsigned char *p) {
  if (cp < 0x80) {
    p[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    p[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  p[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  p[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  p[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  p[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

// The strict reading of the UTF-8 character at p, of which `left` >= 1 bytes are
// there: calls take(cp, length) with its code point and length (1 to 4) and returns
// true, or returns false when the bytes do not start a valid sequence (overlong forms,
// encoded surrogates, values above U+10FFFF, C0 C1 F5..FF, a stray continuation byte,
// a sequence cut by the end). Reads the lead, then at most the continuation bytes it
// announces, never beyond `left`. Each length calls `take` on a path of its own, so
// that a caller's work per length is compiled without a branch on the length.
template <class Take>
[[gnu::always_inline]] inline bool ReadUtf8(const unsigned char *p, int64_t left, Take &&take) {
  const uint32_t b0 = p[0];
  if (b0 < 0x80) {
    take(b0, 1);
    return true;
  }
  if (b0 < 0xC2) return false;  // a continuation byte, or an overlong form of ASCII
  if (b0 < 0xE0) {
    if (left < 2) return false;
    const uint32_t b1 = p[1];
    if ((b1 & 0xC0) != 0x80) return false;
    take(((b0 & 0x1F) << 6) | (b1 & 0x3F), 2);
    return true;
  }
  if (b0 < 0xF0) {
    if (left < 3) return false;
    const uint32_t b1 = p[1], b2 = p[2];
    // E0 needs A0 and up (shorter forms are overlong); ED stops at 9F (above are the
    // encoded surrogates).
    const uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80) return false;
    take(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F), 3);
    return true;
  }
  if (b0 < 0xF5) {
    if (left < 4) return false;
    const uint32_t b1 = p[1], b2 = p[2], b3 = p[3];
    // F0 needs 90 and up (overlong below); F4 stops at 8F (beyond U+10FFFF above).
    const uint32_t lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return false;
    take(((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F), 4);
    return true;
  }
  return false;  // F5..FF start nothing
}

// The same reading as a value: the length with *cp set, or 0 for an invalid sequence.
[[gnu::always_inline]] inline int DecodeUtf8(const unsigned char *p, int64_t left, uint32_t *cp) {
  int length = 0;
  ReadUtf8(p, left, [&](uint32_t c, int l) {
    *cp = c;
    length = l;
  });
  return length;
}

// The UTF-16 form of cp at p: one unit below U+10000, else a surrogate pair; returns
// the count. The units may sit at an odd address.
[[gnu::always_inline]] inline int EncodeUtf16(uint32_t cp, uint16_t *p) {
  if (cp < 0x10000) {
    const uint16_t u = static_cast<uint16_t>(cp);
    __builtin_memcpy(p, &u, 2);
    return 1;
  }
  const uint16_t pair[2] = {static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                            static_cast<uint16_t>(0xDC00 + (cp & 0x3FF))};
  __builtin_memcpy(p, pair, 4);
  return 2;
}

// The UTF-16 character at p, of which `left` >= 1 units are there (at any address):
// calls take(cp, units) with its code point and units (1, or 2 for a pair) and returns
// true, or returns false for an unpaired surrogate. Reads the unit, and the next one
// only after a high surrogate with `left` >= 2. As ReadUtf8, each count on its own path.
template <class Take>
[[gnu::always_inline]] inline bool ReadUtf16(const uint16_t *p, int64_t left, Take &&take) {
  uint16_t u;
  __builtin_memcpy(&u, p, 2);
  if (u < 0xD800 || u > 0xDFFF) {
    take(static_cast<uint32_t>(u), 1);
    return true;
  }
  if (u > 0xDBFF || left < 2) return false;
  uint16_t v;
  __builtin_memcpy(&v, p + 1, 2);
  if (v < 0xDC00 || v > 0xDFFF) return false;
  take(0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (v - 0xDC00u), 2);
  return true;
}

// The same reading as a value: the units with *cp set, or 0 for an unpaired surrogate.
[[gnu::always_inline]] inline int DecodeUtf16(const uint16_t *p, int64_t left, uint32_t *cp) {
  int units = 0;
  ReadUtf16(p, left, [&](uint32_t c, int k) {
    *cp = c;
    units = k;
  });
  return units;
}

// A character of valid UTF-8 as UTF-16 units, and its length in bytes.
struct Utf8Character {
  uint16_t units[2];
  int count;   // 1, or 2 for a surrogate pair
  int length;  // 1 to 4 bytes
};

// The character of valid UTF-8 at c, trusting its lead byte: reads the lead and the
// continuation bytes it announces (none below 0x80, one below 0xE0, two below 0xF0,
// else three), so the caller must know that many bytes are there, as they are for any
// whole character of valid UTF-8. Checks nothing: other bytes give some units.
[[gnu::always_inline]] inline Utf8Character ReadUtf8Character(const unsigned char *c) {
  const uint32_t b = c[0];
  if (b < 0x80) return {{static_cast<uint16_t>(b), 0}, 1, 1};
  if (b < 0xE0) return {{static_cast<uint16_t>((b & 0x1F) << 6 | (c[1] & 0x3Fu)), 0}, 1, 2};
  if (b < 0xF0) {
    return {{static_cast<uint16_t>((b & 0x0F) << 12 | (c[1] & 0x3Fu) << 6 | (c[2] & 0x3Fu)), 0},
            1, 3};
  }
  const uint32_t above = ((b & 0x07) << 18 | (c[1] & 0x3Fu) << 12 | (c[2] & 0x3Fu) << 6 |
                          (c[3] & 0x3Fu)) - 0x10000;
  return {{static_cast<uint16_t>(0xD800 + (above >> 10)),
           static_cast<uint16_t>(0xDC00 + (above & 0x3FF))},
          2, 4};
}

}  // namespace
}  // namespace qxj

#endif  // QXJ_SIMD_UTF_CHARACTER_H_
