// Each conversion is one loop over the source: runs of ASCII (between UTF-16 and UTF-32,
// of BMP characters) move 16 units at a time, everything else is decoded to a code point
// and encoded again. The output is sized for the worst case up front, so the loop never
// checks for room. Valid UTF-8 to UTF-16 and back go through the vector layer's
// validating kernels first, and come here only when the kernels find them invalid.
#include "host/utf_transcode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "abi/abi.h"
#include "simd/utf16_to_utf8.h"
#include "simd/utf8_to_utf16.h"
#include "simd/utf_character.h"

namespace qxjhost {
namespace {

using Byte = unsigned char;

constexpr uint32_t kReplacement = 0xFFFD;

inline uint32_t Load16(const Byte *p) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  return u;
}
inline uint32_t Load32(const Byte *p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  return u;
}
inline void Store16(Byte *o, uint32_t u) {
  const uint16_t v = static_cast<uint16_t>(u);
  std::memcpy(o, &v, 2);
}
inline void Store32(Byte *o, uint32_t u) { std::memcpy(o, &u, 4); }

// --- Decoders: Decode(p, left, &cp) reads one character from `left` > 0 bytes at p and
// returns the bytes it steps past; a malformed sequence reads as U+FFFD.

// UTF-8 is read as iconv reads it, sequences of five and six bytes and values beyond
// U+10FFFF included, which the plugin's strict reader (simd/utf_character.h) refuses;
// the UTF-16 forms and the UTF-8 writing are that header's.
struct FromUTF8 {
  static constexpr size_t kWidth = 1;
  static uint32_t Unit(const Byte *p) { return p[0]; }
  static size_t Decode(const Byte *p, size_t left, uint32_t *cp) {
    const uint32_t b0 = p[0];
    *cp = kReplacement;
    if (b0 < 0x80) {
      *cp = b0;
      return 1;
    }
    size_t count;
    uint32_t c;
    if (b0 < 0xC2) return 1;  // a continuation byte, or a two-byte form of ASCII
    if (b0 < 0xE0) {
      count = 2;
      c = b0 & 0x1F;
    } else if (b0 < 0xF0) {
      count = 3;
      c = b0 & 0x0F;
    } else if (b0 < 0xF8) {
      count = 4;
      c = b0 & 0x07;
    } else if (b0 < 0xFC) {
      count = 5;
      c = b0 & 0x03;
    } else if (b0 < 0xFE) {
      count = 6;
      c = b0 & 0x01;
    } else {
      return 1;
    }
    if (left < count) return 1;
    for (size_t i = 1; i < count; ++i) {
      const uint32_t b = p[i];
      if ((b & 0xC0) != 0x80) return 1;
      c = (c << 6) | (b & 0x3F);
    }
    // Overlong: the value fits the payload of a shorter sequence.
    if (count > 2 && (c >> (5 * count - 4)) == 0) return 1;
    if (c >= 0xD800 && c <= 0xDFFF) return 1;
    *cp = c;
    return count;
  }
};

struct FromUTF16 {
  static constexpr size_t kWidth = 2;
  static uint32_t Unit(const Byte *p) { return Load16(p); }
  static size_t Decode(const Byte *p, size_t left, uint32_t *cp) {
    *cp = kReplacement;
    if (left < 2) return left;  // an odd byte at the end
    const int units = qxj::DecodeUtf16(reinterpret_cast<const uint16_t *>(p),
                                       static_cast<int64_t>(left / 2), cp);
    if (units == 0) {
      *cp = kReplacement;  // a lone surrogate
      return 2;
    }
    return 2 * static_cast<size_t>(units);
  }
};

struct FromUTF32 {
  static constexpr size_t kWidth = 4;
  static uint32_t Unit(const Byte *p) { return Load32(p); }
  static size_t Decode(const Byte *p, size_t left, uint32_t *cp) {
    *cp = kReplacement;
    if (left < 4) return left;  // a partial unit at the end
    const uint32_t u = Load32(p);
    if (u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF)) *cp = u;
    return 4;
  }
};

struct FromASCII {
  static constexpr size_t kWidth = 1;
  static uint32_t Unit(const Byte *p) { return p[0]; }
  static size_t Decode(const Byte *p, size_t, uint32_t *cp) {
    *cp = p[0] < 0x80 ? p[0] : kReplacement;
    return 1;
  }
};

// --- Encoders: Encode(cp, o) writes one character and returns the end of what it
// wrote. `cp` is at most 0x7FFFFFFF and never a surrogate; only UTF-8 sources yield
// values beyond U+10FFFF, and they never reach the UTF-8 encoder (UTF-8 to UTF-8 is a
// copy).

struct ToUTF8 {
  static constexpr size_t kWidth = 1;
  static Byte *Encode(uint32_t cp, Byte *o) { return o + qxj::EncodeUtf8(cp, o); }
};

struct ToUTF16 {
  static constexpr size_t kWidth = 2;
  static Byte *Encode(uint32_t cp, Byte *o) {
    if (cp > 0x10FFFF) cp = '?';
    return o + 2 * qxj::EncodeUtf16(cp, reinterpret_cast<uint16_t *>(o));
  }
};

struct ToUTF32 {
  static constexpr size_t kWidth = 4;
  static Byte *Encode(uint32_t cp, Byte *o) {
    Store32(o, cp <= 0x10FFFF ? cp : '?');
    return o + 4;
  }
};

struct ToASCII {
  static constexpr size_t kWidth = 1;
  static Byte *Encode(uint32_t cp, Byte *o) {
    // iconv drops the tag characters U+E0000..U+E007F where the target lacks them.
    if ((cp >> 7) == (0xE0000 >> 7)) return o;
    o[0] = static_cast<Byte>(cp < 0x80 ? cp : '?');
    return o + 1;
  }
};

// --- Runs: AsciiBlocks() converts whole blocks of 16 source units while every unit of
// the block is below 0x80 (or, between UTF-16 and UTF-32, a BMP character), and returns
// the number of units converted. Plain code: each block is read whole and tested once,
// loops of a fixed count that the compiler may turn into vector code of its own.

template <size_t kWidth>
inline void StoreUnit(Byte *o, uint32_t u) {
  if constexpr (kWidth == 1) {
    *o = static_cast<Byte>(u);
  } else if constexpr (kWidth == 2) {
    Store16(o, u);
  } else {
    Store32(o, u);
  }
}

// Whether a unit moves in blocks: ASCII, or between UTF-16 and UTF-32 any BMP
// character that is no surrogate.
template <bool kWide>
constexpr bool Blockable(uint32_t u) {
  return kWide ? (u < 0xD800 || (u >= 0xE000 && u <= 0xFFFF)) : u < 0x80;
}

template <class Source, class Target>
size_t AsciiBlocks(const Byte *p, size_t units, Byte *o) {
  constexpr size_t sw = Source::kWidth, tw = Target::kWidth;
  constexpr bool wide = sw + tw == 6;
  size_t done = 0;
  while (units - done >= 16) {
    uint32_t block[16];
    uint32_t outside = 0;
    for (size_t k = 0; k < 16; ++k) {
      block[k] = Source::Unit(p + k * sw);
      outside |= wide ? static_cast<uint32_t>(!Blockable<true>(block[k])) : block[k];
    }
    if (wide ? outside != 0 : outside >= 0x80) break;
    for (size_t k = 0; k < 16; ++k) StoreUnit<tw>(o + k * tw, block[k]);
    p += 16 * sw;
    o += 16 * tw;
    done += 16;
  }
  return done;
}

template <class Source, class Target>
size_t Run(const Byte *p, size_t n, Byte *out) {
  constexpr size_t sw = Source::kWidth, tw = Target::kWidth;
  const Byte *const end = p + n;
  Byte *o = out;
  constexpr bool wide = sw + tw == 6;
  bool ascii = true;  // the last character moves in blocks, so another run may follow
  while (p < end) {
    if (ascii) {
      const size_t done = AsciiBlocks<Source, Target>(p, static_cast<size_t>(end - p) / sw, o);
      p += done * sw;
      o += done * tw;
      // The rest of the run, up to the first unit that is not in it.
      while (static_cast<size_t>(end - p) >= sw) {
        const uint32_t u = Source::Unit(p);
        if (!Blockable<wide>(u)) break;
        StoreUnit<tw>(o, u);
        p += sw;
        o += tw;
      }
      if (p == end) break;
    }
    uint32_t cp;
    p += Source::Decode(p, static_cast<size_t>(end - p), &cp);
    o = Target::Encode(cp, o);
    ascii = Blockable<wide>(cp);
  }
  return static_cast<size_t>(o - out);
}

using RunFn = size_t (*)(const Byte *, size_t, Byte *);

// The pair's converter and the most it writes per source byte, rounded up over a
// partial unit at the end: bytes * numerator / denominator + extra.
struct Pair {
  RunFn run;
  size_t numerator, denominator, extra;
};

// Worst cases, per source unit: UTF-8 writes one UTF-16 unit (a surrogate pair takes
// four bytes) or one UTF-32 unit per byte; a UTF-16 unit becomes at most three UTF-8
// bytes (a pair, four bytes for two units); a UTF-32 unit at most four UTF-8 bytes or
// two UTF-16 units; a trailing partial unit is one U+FFFD.
bool FindPair(uint32_t from, uint32_t to, Pair *pair) {
  switch (from) {
    case kEncodingUTF8:
      if (to == kEncodingUTF16) *pair = {Run<FromUTF8, ToUTF16>, 2, 1, 0};
      else if (to == kEncodingUTF32) *pair = {Run<FromUTF8, ToUTF32>, 4, 1, 0};
      else if (to == kEncodingASCII) *pair = {Run<FromUTF8, ToASCII>, 1, 1, 0};
      else return false;
      return true;
    case kEncodingUTF16:
      if (to == kEncodingUTF8) *pair = {Run<FromUTF16, ToUTF8>, 3, 2, 3};
      else if (to == kEncodingUTF32) *pair = {Run<FromUTF16, ToUTF32>, 2, 1, 4};
      else if (to == kEncodingASCII) *pair = {Run<FromUTF16, ToASCII>, 1, 2, 1};
      else return false;
      return true;
    case kEncodingUTF32:
      if (to == kEncodingUTF8) *pair = {Run<FromUTF32, ToUTF8>, 1, 1, 3};
      else if (to == kEncodingUTF16) *pair = {Run<FromUTF32, ToUTF16>, 1, 1, 2};
      else if (to == kEncodingASCII) *pair = {Run<FromUTF32, ToASCII>, 1, 4, 1};
      else return false;
      return true;
    case kEncodingASCII:
      if (to == kEncodingUTF8) *pair = {Run<FromASCII, ToUTF8>, 3, 1, 0};
      else if (to == kEncodingUTF16) *pair = {Run<FromASCII, ToUTF16>, 2, 1, 0};
      else if (to == kEncodingUTF32) *pair = {Run<FromASCII, ToUTF32>, 4, 1, 0};
      else return false;
      return true;
    default:
      return false;
  }
}

// Valid UTF-8 to UTF-16 and back, the pairs nearly every string takes, go through the
// vector layer's validating kernels: on valid input the rules above give exactly the
// kernels' result. False (with *out unspecified) when the pair is another, the input is
// not valid or too long for them; the loops above then decide, bad input included.
bool ValidTranscode(std::string_view bytes, uint32_t from, uint32_t to, std::string *out) {
  const Byte *in = reinterpret_cast<const Byte *>(bytes.data());
  if (from == kEncodingUTF8 && to == kEncodingUTF16) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    const int32_t n = static_cast<int32_t>(bytes.size());
    out->resize(2 * static_cast<size_t>(qxj::Utf8ToUtf16Bound(n)));
    const int32_t units = qxj::Utf8ToUtf16(in, n, reinterpret_cast<uint16_t *>(out->data()));
    if (units < 0) return false;
    out->resize(2 * static_cast<size_t>(units));
    return true;
  }
  if (from == kEncodingUTF16 && to == kEncodingUTF8) {
    // An odd byte at the end is malformed, and only the loops above know what it gives.
    if (bytes.size() % 2 != 0 || bytes.size() / 2 > static_cast<size_t>(INT32_MAX)) return false;
    const int32_t n = static_cast<int32_t>(bytes.size() / 2);
    out->resize(static_cast<size_t>(qxj::Utf16ToUtf8Bound(n)));
    const int32_t written = qxj::Utf16ToUtf8(reinterpret_cast<const uint16_t *>(in), n,
                                             reinterpret_cast<Byte *>(out->data()));
    if (written < 0) return false;
    out->resize(static_cast<size_t>(written));
    return true;
  }
  return false;
}

}  // namespace

bool HandTranscodes(uint32_t from, uint32_t to) {
  Pair pair;
  return FindPair(from, to, &pair);
}

bool HandTranscode(std::string_view bytes, uint32_t from, uint32_t to, std::string *out) {
  Pair pair;
  out->clear();
  if (!FindPair(from, to, &pair)) return false;
  if (bytes.empty()) return true;
  if (ValidTranscode(bytes, from, to, out)) return true;
  // Computed in 64 bits: four bytes per source byte passes 4 GiB, which a 32-bit
  // size_t would wrap into a buffer too small for the loop that trusts it.
  const uint64_t size = bytes.size();
  const uint64_t bound = size / pair.denominator * pair.numerator +
                         (size % pair.denominator) * pair.numerator + pair.extra;
  if (bound > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  out->resize(static_cast<size_t>(bound));
  const size_t written = pair.run(reinterpret_cast<const Byte *>(bytes.data()), bytes.size(),
                                  reinterpret_cast<Byte *>(out->data()));
  out->resize(written);
  return true;
}

}  // namespace qxjhost
