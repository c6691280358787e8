// One reader of references and one decoder for UTF-16 units and for UTF-8 bytes. The
// decoder works in two passes over each chunk of the text: a vector scan marks where
// the '&'s are, then each '&' not taken in by the reference before it is read, after
// the run before it is copied in whole 32-byte steps, so that neither the runs'
// lengths nor where the '&'s fall take branches of their own. The reader sees the
// units after a '&' as a window of bytes, each ASCII unit as itself and any other as
// 0x80, and decides from that alone; units fill it one for one, and bytes fill it
// straight from memory where they are ASCII as far as the reading looks, or else a
// character at a time, each counted as its UTF-16 units.
#include "codecs/html_references.h"

#include <bit>
#include <cstring>

#include "codecs/html_entity_table.h"
#include "codecs/html_scan_kernels.h"

namespace qxj {
namespace {

constexpr uint16_t kAmpersand = '&';
constexpr uint16_t kSemicolon = ';';
// Numeric references are short: "#" and five decimal digits, or "#x" and four hex
// digits, is as much as one UTF-16 unit needs.
constexpr int32_t kLongestNumericBody = 6;
// The units a reference's body may span after the '&', the ';' included.
constexpr int32_t kWindow = kLongestEscapeName + 1;
// A unit beyond ASCII as the window holds it: no name, digit, '#', '-' or ';'.
constexpr uint64_t kBeyondAscii = 0x80;

// Eight bytes as one little-endian word (the byte at p in the low bits), and which of a
// word's bytes are zero: the lowest flag is exact, flags above a zero byte may be
// false, so only the lowest one is ever used.
static_assert(std::endian::native == std::endian::little);
inline uint64_t Load8(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
inline uint64_t ZeroBytes(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

int DigitValue(uint32_t unit, bool hex) {
  if (unit >= '0' && unit <= '9') return static_cast<int>(unit - '0');
  if (hex && unit >= 'A' && unit <= 'F') return static_cast<int>(unit - 'A' + 10);
  if (hex && unit >= 'a' && unit <= 'f') return static_cast<int>(unit - 'a' + 10);
  return -1;
}
// The unit named by a numeric body of `length` bytes ("#65", "#x41", "#65abc"), or 0
// when the body does not name one: no number, a '-' among the digits or before what
// ends them, or a value beyond one UTF-16 unit.
uint16_t NumericReference(const unsigned char *body, int32_t length) {
  if (length < 1 || length > kLongestNumericBody || body[0] != '#') return 0;
  const bool hex = length >= 2 && body[1] == 'x';
  int32_t value = 0;
  bool negative = false;
  for (int32_t i = hex ? 2 : 1; i < length; ++i) {
    if (body[i] == '-') {
      negative = true;
      continue;
    }
    const int digit = DigitValue(body[i], hex);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + digit;  // at most five digits: no overflow
  }
  if (negative || value < 1 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// What the text at a '&' stands for: one unit, and how many of the text's units (or
// bytes) it takes.
struct ReferenceStep {
  uint16_t unit;
  int32_t advance;
};

// The units after a '&': the first eight in `first` (the first in the low byte), the
// ninth in `ninth`, 0 past the text; `count` of them, or kWindow where the text goes on.
struct Window {
  uint64_t first;
  uint64_t ninth;
  int32_t count;
};

// The reading itself; the advance is counted in units, the '&' included.
inline ReferenceStep ReadWindow(const Window &w) {
  const uint64_t semis = ZeroBytes(w.first ^ (kOnes * kSemicolon));
  bool closed = true;
  int32_t length;
  if (semis != 0) {
    length = std::countr_zero(semis) / 8;
  } else if (w.ninth == kSemicolon) {
    length = 8;
  } else {
    closed = false;
    length = w.count <= kLongestEscapeName ? w.count : 0;
  }
  const uint64_t kept = length == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
  const uint64_t body = w.first & kept;
  // No name starts with '#', and only such a body is a number, so at most one of the
  // two readings finds something. A name holds no zero byte, which would make a
  // shorter name's key; an empty body makes key 0, which finds nothing.
  const uint64_t key = (ZeroBytes(w.first) & kept) == 0 ? body : 0;
  const uint16_t unit = (body & 0xFF) == '#'
                            ? NumericReference(reinterpret_cast<const unsigned char *>(&body), length)
                            : static_cast<uint16_t>(escapecodes[EscapeRowForKey(key)].code);
  if (unit == 0) return {kAmpersand, 1};
  return {unit, 1 + length + (closed ? 1 : 0)};
}

inline void Place(Window &w, int32_t k, uint64_t c) {
  if (k < 8) {
    w.first |= c << (8 * k);
  } else if (k == 8) {
    w.ninth = c;
  }
}

// What a decoded unit writes: itself, or its UTF-8 form (-1 for a surrogate), which
// is built in all three lengths and stored as four bytes of which the first 1..3 count.
inline int PutUnit(uint16_t unit, uint16_t *out) {
  *out = unit;
  return 1;
}
inline int PutUnit(uint16_t unit, unsigned char *out) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return -1;
  const uint32_t u = unit;
  const uint32_t two = 0x80C0u | u >> 6 | (u & 0x3F) << 8;
  const uint32_t three = 0x8080E0u | u >> 12 | (u >> 6 & 0x3F) << 8 | (u & 0x3F) << 16;
  const uint32_t bytes = u < 0x80 ? u : u < 0x800 ? two : three;
  std::memcpy(out, &bytes, 4);
  return 1 + (u >= 0x80) + (u >= 0x800);
}

// Copies in[from..to) to out and returns its length, in steps of 32 bytes that may
// read past `to` (never past the text's n elements) and write up to a step past it.
// Within the last step of the text, what is left of it is copied whole, as two copies
// of 16, 8 or 4 bytes that overlap, or one by one below that.
template <class Unit>
[[gnu::always_inline]] inline int64_t CopyRun(const Unit *in, int32_t n, int32_t from, int32_t to,
                                              Unit *out) {
  constexpr int32_t kStep = 32 / sizeof(Unit);
  const int32_t length = to - from;
  if (n - from < kStep) {
    const unsigned char *src = reinterpret_cast<const unsigned char *>(in + from);
    unsigned char *dst = reinterpret_cast<unsigned char *>(out);
    const int32_t left = static_cast<int32_t>((n - from) * sizeof(Unit));
    auto both = [&](auto word) {  // the first and the last sizeof(word) bytes left
      std::memcpy(&word, src, sizeof word);
      std::memcpy(dst, &word, sizeof word);
      std::memcpy(&word, src + left - sizeof word, sizeof word);
      std::memcpy(dst + left - sizeof word, &word, sizeof word);
    };
    if (left >= 16) {
      struct { uint64_t a, b; } sixteen;
      both(sixteen);
    } else if (left >= 8) {
      both(uint64_t{});
    } else if (left >= 4) {
      both(uint32_t{});
    } else {
      for (int32_t k = 0; k < length; ++k) out[k] = in[from + k];
    }
    return length;
  }
  // The first step whatever the length, as runs between references are mostly short
  // or empty, and a branch on which it is would be as hard to predict as the text.
  std::memcpy(out, in + from, 32);
  for (int32_t k = kStep; k < length; k += kStep) {
    if (n - (from + k) < kStep) {
      for (; k < length; ++k) out[k] = in[from + k];
      break;
    }
    std::memcpy(out + k, in + from + k, 32);
  }
  return length;
}

inline uint64_t Clamp(uint16_t unit) { return unit < 0x80 ? unit : kBeyondAscii; }

// Four units (a word of them) as the window's four bytes.
inline uint64_t ClampFour(const uint16_t *u) {
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  uint64_t v;
  std::memcpy(&v, u, 8);
  // A lane's bits from 0x80 up, gathered into its top bit without carrying out of it.
  const uint64_t above = v & (kLanes * 0xFF80);
  const uint64_t beyond = (((above & (kLanes * 0x7F80)) + kLanes * 0x7FFF) | above) & (kLanes * 0x8000);
  const uint64_t wide = beyond - (beyond >> 15);  // 0x7FFF in each lane beyond ASCII
  uint64_t x = (v & ~wide & (kLanes * 0x7F)) | (beyond >> 8);
  x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
  return (x | x >> 16) & 0xFFFFFFFFull;
}

inline ReferenceStep ReadReference(const uint16_t *text, int32_t n, int32_t amp) {
  const uint16_t *after = text + amp + 1;
  if (n - amp - 1 >= kWindow) {
    return ReadWindow({ClampFour(after) | ClampFour(after + 4) << 32, Clamp(after[8]), kWindow});
  }
  Window w{0, 0, n - amp - 1};
  for (int32_t k = 0; k < w.count; ++k) Place(w, k, Clamp(after[k]));
  return ReadWindow(w);
}

inline ReferenceStep ReadReference(const unsigned char *text, int32_t n, int32_t amp) {
  const unsigned char *after = text + amp + 1;
  if (n - amp - 1 >= kWindow) {
    // Bytes are the units as far as they are ASCII: up to the first ';', or through
    // all nine when there is none (a character beyond ASCII counts fewer units than
    // bytes, and the ';' might then lie within nine units).
    const Window w{Load8(after), after[8], kWindow};
    const uint64_t semis = ZeroBytes(w.first ^ (kOnes * kSemicolon));
    const bool ascii = semis != 0 ? (w.first & kHighs & ((semis & (0 - semis)) - 1)) == 0
                                  : ((w.first & kHighs) | (w.ninth & 0x80)) == 0;
    if (ascii) return ReadWindow(w);
  }
  // A character at a time; ends[a] is the bytes an advance of a units takes.
  Window w{0, 0, 0};
  int32_t ends[kWindow + 3];
  ends[1] = 1;
  int32_t j = 0, k = 0;
  while (k < kWindow && j < n - amp - 1) {
    const uint32_t b = after[j];
    if (b < 0x80) {
      Place(w, k++, b);
      ++j;
    } else {
      const int32_t bytes = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      j += bytes;
      Place(w, k++, kBeyondAscii);
      if (bytes == 4) {
        ends[k + 1] = 1 + j;  // inside a pair: never where a body ends
        Place(w, k++, kBeyondAscii);
      }
    }
    ends[k + 1] = 1 + j;
  }
  w.count = k < kWindow ? k : kWindow;
  const ReferenceStep step = ReadWindow(w);
  return {step.unit, ends[step.advance]};
}

template <class Unit>
int64_t Decode(const Unit *in, int32_t n, Unit *out) {
  int64_t o = 0;
  int32_t pos = 0;  // where the text not yet written starts
  uint64_t bits[kAmpersandChunk / 64];
  for (int32_t base = 0; base < n; base += kAmpersandChunk) {
    const int32_t m = n - base < kAmpersandChunk ? n - base : kAmpersandChunk;
    AmpersandBits(in + base, m, bits);
    for (int32_t w = 0; w * 64 < m; ++w) {
      for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
        const int32_t amp = base + 64 * w + std::countr_zero(b);
        if (amp < pos) continue;  // inside the reference before
        o += CopyRun(in, n, pos, amp, out + o);
        const ReferenceStep step = ReadReference(in, n, amp);
        const int put = PutUnit(step.unit, out + o);
        if (put < 0) return -1;
        o += put;
        pos = amp + step.advance;
      }
    }
  }
  return o + CopyRun(in, n, pos, n, out + o);
}

}  // namespace

int64_t DecodeReferences(const uint16_t *in, int32_t n, uint16_t *out) { return Decode(in, n, out); }

int64_t DecodeReferences(const unsigned char *in, int32_t n, unsigned char *out) {
  return Decode(in, n, out);
}

}  // namespace qxj
