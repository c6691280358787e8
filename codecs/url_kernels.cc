// URL codec loops. The plain loops are the rule, through 256-entry tables: an encoder
// entry is the byte's text padded to four bytes and written with one store, the
// padding landing where the next text goes or in the ten spare bytes.
// The SSE2 loops copy the runs of bytes that pass unchanged as whole blocks and take
// the bytes between them singly. The SSSE3, AVX2 and NEON loops handle every block whole
// (the encoder tells kept bytes from escaped ones by two nibble lookups):
// the encoder writes each group of four bytes with one byte shuffle from their own
// bytes, their digits and "%", chosen by which of the four are escaped; the decoder
// takes each lane as its byte or, under a "%", the byte of the two digits after it
// (from loads one and two bytes on), and squeezes out the lanes the escapes consumed.
#include "codecs/url_kernels.h"

#include <array>
#include <bit>
#include <cstring>

#include "simd/carry_pack.h"
#include "simd/escape_groups.h"
#include "simd/escape_starts.h"
#include "simd/hex_digits.h"
#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {
namespace {


struct Escape {
  char text[3];
  unsigned char length;
};
static_assert(sizeof(Escape) == 4);

using EscapeTable = std::array<Escape, 256>;

constexpr bool StandsForItself(int b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
         b == '!' || b == '*' || b == '-' || b == '.' || b == '@' || b == '_';
}

constexpr EscapeTable MakeEscapes(bool space_as_plus, bool escape_plus) {
  EscapeTable t{};
  for (int b = 0; b < 256; ++b) {
    if (StandsForItself(b)) {
      t[b] = {{static_cast<char>(b), 0, 0}, 1};
    } else {
      t[b] = {{'%', kHexDigits[b >> 4], kHexDigits[b & 15]}, 3};
    }
  }
  if (space_as_plus) t[' '] = {{'+', 0, 0}, 1};
  t['+'] = escape_plus ? Escape{{'%', '2', 'B'}, 3} : Escape{{'+', 0, 0}, 1};
  return t;
}

// Indexed by options AND 3.
constexpr EscapeTable kEscapes[4] = {
    MakeEscapes(false, false),  // "%20", "+"
    MakeEscapes(true, true),    // "+", "%2B"
    MakeEscapes(false, true),   // "%20", "%2B"
    MakeEscapes(false, false),  // as 0
};

constexpr std::array<unsigned char, 256> MakePlainBytes(bool plus_as_space) {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  if (plus_as_space) t['+'] = ' ';
  return t;
}

// What the decoder writes for a byte outside an escape, indexed by options AND 1.
constexpr std::array<unsigned char, 256> kPlainBytes[2] = {MakePlainBytes(false),
                                                           MakePlainBytes(true)};


// Writes the text of b at p and returns the position after it.
inline unsigned char *EncodeOne(unsigned char b, const EscapeTable &table, unsigned char *p) {
  const Escape &e = table[b];
  std::memcpy(p, &e, sizeof e);
  return p + e.length;
}

// Encodes from in[i] on to the end of the input.
int32_t EncodeTail(const unsigned char *in, int32_t n, int32_t i, const EscapeTable &table,
                   unsigned char *p, unsigned char *out) {
  for (; i < n; ++i) p = EncodeOne(in[i], table, p);
  return static_cast<int32_t>(p - out);
}

int32_t EncodePlain(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  return EncodeTail(in, n, 0, kEscapes[options & 3], out, out);
}

// Decodes from in[i] on to the end of the input. The position is 64-bit: an escape
// cut short by the end steps it up to n + 2, past the 32-bit range for the longest
// inputs.
int32_t DecodeTail(const unsigned char *in, int32_t n, int64_t i, bool plus_as_space,
                   unsigned char *p, unsigned char *out) {
  const std::array<unsigned char, 256> &plain = kPlainBytes[plus_as_space ? 1 : 0];
  while (i < n) {
    if (in[i] == '%') {
      // A digit past the end of the input counts as 0.
      const unsigned hi = i + 1 < n ? kHexDigitValues[in[i + 1]] : 0;
      const unsigned lo = i + 2 < n ? kHexDigitValues[in[i + 2]] : 0;
      *p++ = static_cast<unsigned char>((hi << 4) | lo);
      i += 3;
    } else {
      *p++ = plain[in[i++]];
    }
  }
  return static_cast<int32_t>(p - out);
}

int32_t DecodePlain(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  return DecodeTail(in, n, 0, plus_as_space, out, out);
}

#if defined(QXJ_SIMD_X86) || defined(QXJ_SIMD_NEON)
// Whether the encoder writes a space as "+".
struct EncodeMasks {
  bool space_as_plus;
};

EncodeMasks MasksFor(int32_t options) { return {(options & 3) == 1}; }

// The bytes written as one byte, by nibbles, for the byte-shuffle loops: a byte is
// kept when kStayHighNibble[b >> 4] & StayLowNibbles(options)[b & 15] is not zero. Only
// bytes 0x20..0x7F are ever kept, one bit for each of their six high nibbles; the
// tables are made from the encoder's own, so the two cannot disagree.
using NibbleTable = std::array<unsigned char, 16>;
constexpr NibbleTable kStayHighNibble = {0, 0, 1, 2, 4, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr NibbleTable MakeStayLowNibbles(const EscapeTable &table) {
  NibbleTable t{};
  for (int b = 0; b < 256; ++b) {
    if (table[b].length == 1) t[b & 15] = static_cast<unsigned char>(t[b & 15] | kStayHighNibble[b >> 4]);
  }
  return t;
}

constexpr bool KeptOnlyFrom0x20To0x7F(const EscapeTable &table) {
  for (int b = 0; b < 256; ++b) {
    if (table[b].length == 1 && (b < 0x20 || b > 0x7F)) return false;
  }
  return true;
}
static_assert(KeptOnlyFrom0x20To0x7F(kEscapes[0]) && KeptOnlyFrom0x20To0x7F(kEscapes[1]) &&
              KeptOnlyFrom0x20To0x7F(kEscapes[2]));

constexpr NibbleTable kStayLowNibbles[4] = {
    MakeStayLowNibbles(kEscapes[0]), MakeStayLowNibbles(kEscapes[1]),
    MakeStayLowNibbles(kEscapes[2]), MakeStayLowNibbles(kEscapes[3])};
#endif

#if defined(QXJ_SIMD_X86)
// A block with more escapes than this goes byte by byte, which is then faster; the
// encoder, expecting more of the same, goes on so for kDenseBytes from its start.
constexpr int kMaxBlockEscapes = 5;
constexpr int32_t kDenseBytes = 128;

// Lanes where x - first, taken unsigned, is below count.
inline __m128i InRange(__m128i x, unsigned char first, int count) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(first)));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(count - 1))), d);
}

// The lanes of x that stand for themselves in the encoder's output; spaces too when
// space_to_plus is all ones, "+" when keep_plus is.
inline __m128i Stays16(__m128i v, __m128i keep_plus, __m128i space_to_plus) {
  __m128i keep = _mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26),
                              InRange(v, '0', 10));
  keep = _mm_or_si128(keep, InRange(v, '-', 2));  // "-" and "."
  keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('!')));
  keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('*')));
  keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
  keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  keep = _mm_or_si128(keep, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), keep_plus));
  return _mm_or_si128(keep, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), space_to_plus));
}

int32_t EncodeSse2(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  const EscapeTable &table = kEscapes[options & 3];
  unsigned char *p = out;
  int32_t i = 0;
  // Sixteen bytes at a time: the bytes that stand for themselves (a space too, when
  // it is written as "+") are copied by whole blocks, the others escaped singly. A
  // block is stored only while 32 input bytes remain, so that every store, at most
  // three output bytes per input byte behind, stays inside the working buffer.
  const bool space_as_plus = (options & 3) == 1;
  const bool plus_stays = table['+'].length == 1;
  const __m128i keep_plus = _mm_set1_epi8(plus_stays ? -1 : 0);
  const __m128i space_to_plus = _mm_set1_epi8(space_as_plus ? -1 : 0);
  const __m128i space_xor_plus = _mm_set1_epi8(' ' ^ '+');
  auto spaces_of = [&](__m128i v) {
    return _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), space_to_plus);
  };
  // The block as written when none of it is escaped.
  auto written = [&](__m128i v) {
    return _mm_xor_si128(v, _mm_and_si128(spaces_of(v), space_xor_plus));
  };
  auto load = [&](int32_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
  };
  auto store = [](unsigned char *at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v);
  };
  while (n - i >= 32) {
    const __m128i block = load(i);
    const __m128i v = written(block);
    unsigned escapes = ~static_cast<unsigned>(_mm_movemask_epi8(Stays16(block, keep_plus, space_to_plus))) & 0xFFFF;
    if (escapes == 0) {
      store(p, v);
      p += 16;
      i += 16;
      continue;
    }
    if (BitCount16(escapes) > kMaxBlockEscapes) {
      // Dense escapes are likely to go on: take a few blocks by the table unchecked.
      const int32_t end = n - i > kDenseBytes ? i + kDenseBytes : n;
      for (; i < end; ++i) p = EncodeOne(in[i], table, p);
      continue;
    }
    // Each run of bytes that stay is stored from a fresh load at its start.
    int run_start = 0;
    __m128i run = v;
    while (escapes != 0) {
      const int j = std::countr_zero(escapes);
      escapes &= escapes - 1;
      store(p, run);
      p += j - run_start;
      p = EncodeOne(in[i + j], table, p);
      run_start = j + 1;
      run = written(load(i + run_start));
    }
    store(p, run);
    p += 16 - run_start;
    i += 16;
  }
  return EncodeTail(in, n, i, table, p, out);
}


// The byte of the two digits at `digits`.
inline unsigned char EscapedByte(const unsigned char *digits) {
  return static_cast<unsigned char>((kHexDigitValues[digits[0]] << 4) | kHexDigitValues[digits[1]]);
}

int32_t DecodeSse2(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  const std::array<unsigned char, 256> &plain = kPlainBytes[plus_as_space ? 1 : 0];
  unsigned char *p = out;
  int32_t i = 0;
  // Sixteen bytes at a time, "+" turned into a space if asked. The runs between
  // escapes are stored as whole blocks from a load at their start; an escape that
  // reaches into the next block makes that block start later (skip). The output never
  // runs ahead of the input, and 32 input bytes must remain, so that every load,
  // store and digit stays inside.
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i plus = _mm_set1_epi8('+');
  const __m128i plus_to_space = _mm_set1_epi8(plus_as_space ? ('+' ^ ' ') : 0);
  auto run_at = [&](int32_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
    return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, plus), plus_to_space));
  };
  int skip = 0;
  for (; n - i >= 32; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    unsigned escapes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, percent))) &
        (~0u << skip);
    if (escapes == 0 && skip == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                       _mm_xor_si128(block, _mm_and_si128(_mm_cmpeq_epi8(block, plus),
                                                          plus_to_space)));
      p += 16;
      continue;
    }
    if (BitCount16(escapes) > kMaxBlockEscapes) {
      // Dense escapes: byte by byte to the end of the block.
      const int32_t end = i + 16;
      int32_t at = i + skip;
      while (at < end) {
        if (in[at] == '%') {
          *p++ = EscapedByte(in + at + 1);
          at += 3;
        } else {
          *p++ = plain[in[at++]];
        }
      }
      skip = at - end;
      continue;
    }
    int start = skip;
    while (escapes != 0) {
      const int j = std::countr_zero(escapes);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), run_at(i + start));
      p += j - start;
      *p++ = EscapedByte(in + i + j + 1);
      start = j + 3;
      escapes = start < 16 ? escapes & (~0u << start) : 0;
    }
    if (start < 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), run_at(i + start));
      p += 16 - start;
      skip = 0;
    } else {
      skip = start - 16;
    }
  }
  return DecodeTail(in, n, i + skip, plus_as_space, p, out);
}

// ---- SSSE3 and AVX2 ----

// The lanes of v that are escaped, by the nibble tables: two byte shuffles in place of
// a dozen comparisons.
QXJ_TARGET_SSSE3 inline unsigned EscapedLanes16(__m128i v, __m128i low_table) {
  const __m128i high_table = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kStayHighNibble.data()));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_shuffle_epi8(low_table, _mm_and_si128(v, nibble));
  const __m128i high = _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128())));
}

QXJ_TARGET_AVX2 inline uint32_t EscapedLanes32(__m256i v, __m256i low_table) {
  const __m256i high_table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(kStayHighNibble.data())));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble));
  const __m256i high =
      _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256())));
}

// Writes sixteen input bytes (as written when kept: w; the input: v) whose escaped lanes
// are the bits of `escapes`, and returns the position after them. Up to 12 bytes past
// the text may be written.
QXJ_TARGET_SSSE3 inline unsigned char *ExpandBlock16(__m128i w, __m128i v, unsigned escapes,
                                                     unsigned char *p) {
  return StoreEscapedGroups16(w, v, '%', escapes, 4, p);
}

// Encodes from in[i] on, the output being at p. Before a block at input position i the
// output holds at most 3i bytes, and the block's last store ends at most 3i + 52 bytes
// in: within 3n + 10 as long as the block ends at or before n.
QXJ_TARGET_SSSE3 int32_t EncodeSsse3From(const unsigned char *in, int32_t n,
                                                         int32_t i, int32_t options,
                                                         unsigned char *p, unsigned char *out) {
  const EncodeMasks masks = MasksFor(options);
  const __m128i low_table =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(kStayLowNibbles[options & 3].data()));
  const __m128i space_to_plus = _mm_set1_epi8(masks.space_as_plus ? -1 : 0);
  const __m128i space_xor_plus = _mm_and_si128(space_to_plus, _mm_set1_epi8(' ' ^ '+'));
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    const __m128i w =
        _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), space_xor_plus));
    const unsigned escapes = EscapedLanes16(v, low_table);
    if (escapes == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), w);
      p += 16;
      continue;
    }
    p = ExpandBlock16(w, v, escapes, p);
  }
  return EncodeTail(in, n, i, kEscapes[options & 3], p, out);
}

// Thirty-two bytes classified at a time, written as two blocks of sixteen.
QXJ_TARGET_AVX2 int32_t EncodeAvx2(const unsigned char *in, int32_t n,
                                                   int32_t options, unsigned char *out) {
  const EncodeMasks masks = MasksFor(options);
  const __m256i low_table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(kStayLowNibbles[options & 3].data())));
  const __m256i space_to_plus = _mm256_set1_epi8(masks.space_as_plus ? -1 : 0);
  const __m256i space_xor_plus = _mm256_and_si256(space_to_plus, _mm256_set1_epi8(' ' ^ '+'));
  unsigned char *p = out;
  int32_t i = 0;
  for (; n - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
    const __m256i w = _mm256_xor_si256(
        v, _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), space_xor_plus));
    const uint32_t escapes = EscapedLanes32(v, low_table);
    if (escapes == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), w);
      p += 32;
      continue;
    }
    p = ExpandBlock16(_mm256_castsi256_si128(w), _mm256_castsi256_si128(v), escapes & 0xFFFF, p);
    p = ExpandBlock16(_mm256_extracti128_si256(w, 1), _mm256_extracti128_si256(v, 1),
                      escapes >> 16, p);
  }
  return EncodeSsse3From(in, n, i, options, p, out);
}

// The carry-and-pack decoder (simd/carry_pack.h): each lane is its byte ("+" as a space
// if asked) or, under a "%", the byte of the two digits after it (from loads one and
// two bytes on); an escape consumes the two lanes after it.
struct URLEscapes {
  static constexpr int32_t kReach = 2;
  bool plus_as_space;
  QXJ_TARGET_SSSE3 __m128i Marks16(__m128i v) const {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8('%'));
  }
  QXJ_TARGET_SSSE3 __m128i Plain16(__m128i v) const {
    const __m128i plus_to_space = _mm_set1_epi8(plus_as_space ? ('+' ^ ' ') : 0);
    return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), plus_to_space));
  }
  QXJ_TARGET_SSSE3 void Escaped16(const unsigned char *at, __m128i, __m128i percent,
                                  __m128i plain, uint64_t m, __m128i *decoded,
                                  uint64_t *consumed) const {
    const __m128i high = HexDigitValues16(Load16(at + 1));
    const __m128i low = HexDigitValues16(Load16(at + 2));
    // Each value is below 16, so shifting the 16-bit lanes moves no bit across bytes.
    const __m128i escaped = _mm_or_si128(_mm_slli_epi16(high, 4), low);
    *decoded = _mm_or_si128(_mm_and_si128(percent, escaped), _mm_andnot_si128(percent, plain));
    const uint64_t starts = ThreeByteEscapeStarts(m);
    *consumed = (starts << 1) | (starts << 2);
  }
  QXJ_TARGET_AVX2 __m256i Marks32(__m256i v) const {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8('%'));
  }
  QXJ_TARGET_AVX2 __m256i Plain32(__m256i v) const {
    const __m256i plus_to_space = _mm256_set1_epi8(plus_as_space ? ('+' ^ ' ') : 0);
    return _mm256_xor_si256(
        v, _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('+')), plus_to_space));
  }
  QXJ_TARGET_AVX2 void Escaped32(const unsigned char *at, __m256i, __m256i percent,
                                 __m256i plain, uint64_t m, __m256i *decoded,
                                 uint64_t *consumed) const {
    const __m256i high = HexDigitValues32(Load32(at + 1));
    const __m256i low = HexDigitValues32(Load32(at + 2));
    const __m256i escaped = _mm256_or_si256(_mm256_slli_epi16(high, 4), low);
    *decoded = SelectBytes256(plain, escaped, percent);
    const uint64_t starts = ThreeByteEscapeStarts(m);
    *consumed = (starts << 1) | (starts << 2);
  }
};

QXJ_TARGET_SSSE3 int32_t DecodeSsse3(const unsigned char *in, int32_t n, bool plus_as_space,
                                     unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(URLEscapes{plus_as_space}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), plus_as_space, p, out);
}

QXJ_TARGET_AVX2 int32_t DecodeAvx2(const unsigned char *in, int32_t n, bool plus_as_space,
                                   unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack32(URLEscapes{plus_as_space}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), plus_as_space, p, out);
}
#endif

#if defined(QXJ_SIMD_NEON)
// ---- NEON, in the shape of the SSSE3 loops ----

// The lanes kept, by the nibble tables as EscapedLanes16 (all ones where kept).
inline uint8x16_t StaysNeon(uint8x16_t v, uint8x16_t low_table) {
  const uint8x16_t high_table = vld1q_u8(kStayHighNibble.data());
  const uint8x16_t low = vqtbl1q_u8(low_table, vandq_u8(v, vdupq_n_u8(0x0F)));
  const uint8x16_t high = vqtbl1q_u8(high_table, vshrq_n_u8(v, 4));
  return vtstq_u8(low, high);
}

// The bound holds as for EncodeSsse3From: the same stores at the same places.
int32_t EncodeNeon(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  const EncodeMasks masks = MasksFor(options);
  const uint8x16_t low_table = vld1q_u8(kStayLowNibbles[options & 3].data());
  const uint8x16_t space_to_plus = vdupq_n_u8(masks.space_as_plus ? 0xFF : 0);
  const uint8x16_t space_xor_plus = vandq_u8(space_to_plus, vdupq_n_u8(' ' ^ '+'));
  unsigned char *p = out;
  int32_t i = 0;
  for (; n - i >= 16; i += 16) {
    const uint8x16_t v = Load16(in + i);
    const uint8x16_t w = veorq_u8(v, vandq_u8(vceqq_u8(v, vdupq_n_u8(' ')), space_xor_plus));
    const uint8x16_t stays = StaysNeon(v, low_table);
    if (vminvq_u8(stays) != 0) {
      Store16(p, w);
      p += 16;
      continue;
    }
    p = StoreEscapedGroups16(w, v, '%', ~MoveMask16(stays) & 0xFFFF, 4, p);
  }
  return EncodeTail(in, n, i, kEscapes[options & 3], p, out);
}

// The carry-and-pack decoder with NEON vectors, as URLEscapes.
struct URLEscapesNeon {
  static constexpr int32_t kReach = 2;
  bool plus_as_space;
  uint8x16_t Marks16(uint8x16_t v) const { return vceqq_u8(v, vdupq_n_u8('%')); }
  uint8x16_t Plain16(uint8x16_t v) const {
    const uint8x16_t plus_to_space = vdupq_n_u8(plus_as_space ? ('+' ^ ' ') : 0);
    return veorq_u8(v, vandq_u8(vceqq_u8(v, vdupq_n_u8('+')), plus_to_space));
  }
  void Escaped16(const unsigned char *at, uint8x16_t, uint8x16_t percent, uint8x16_t plain,
                 uint64_t m, uint8x16_t *decoded, uint64_t *consumed) const {
    const uint8x16_t high = HexDigitValues16(Load16(at + 1));
    const uint8x16_t low = HexDigitValues16(Load16(at + 2));
    *decoded = vbslq_u8(percent, vorrq_u8(vshlq_n_u8(high, 4), low), plain);
    const uint64_t starts = ThreeByteEscapeStarts(m);
    *consumed = (starts << 1) | (starts << 2);
  }
};

int32_t DecodeNeon(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(URLEscapesNeon{plus_as_space}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), plus_as_space, p, out);
}
#endif

}  // namespace

int32_t EncodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, int32_t options,
                      unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return EncodeAvx2(in, n, options, out);
    case SimdLevel::kSsse3: return EncodeSsse3From(in, n, 0, options, out, out);
    case SimdLevel::kSse2: return EncodeSse2(in, n, options, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return EncodeNeon(in, n, options, out);
#endif
    default: return EncodePlain(in, n, options, out);
  }
}

int32_t DecodeURLWith(SimdLevel level, const unsigned char *in, int32_t n, bool plus_as_space,
                      unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return DecodeAvx2(in, n, plus_as_space, out);
    case SimdLevel::kSsse3: return DecodeSsse3(in, n, plus_as_space, out);
    case SimdLevel::kSse2: return DecodeSse2(in, n, plus_as_space, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return DecodeNeon(in, n, plus_as_space, out);
#endif
    default: return DecodePlain(in, n, plus_as_space, out);
  }
}

int32_t EncodeURL(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  return EncodeURLWith(BestSimdLevel(), in, n, options, out);
}

int32_t DecodeURL(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  return DecodeURLWith(BestSimdLevel(), in, n, plus_as_space, out);
}

}  // namespace qxj

