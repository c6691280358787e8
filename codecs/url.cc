// URL codec. Both directions walk sixteen bytes at a time where the processor allows
// it: runs that pass unchanged are copied as whole blocks, and only the bytes between
// them go singly, through 256-entry tables. An encoder entry is the byte's text padded
// to four bytes and written with one store; the padding lands where the next text goes
// or in the working buffer's ten spare bytes.
#include "codecs/url.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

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
      t[b] = {{'%', kDigits[b >> 4], kDigits[b & 15]}, 3};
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

constexpr std::array<unsigned char, 256> MakeDigitValues() {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 10);
  return t;
}

constexpr std::array<unsigned char, 256> MakePlainBytes(bool plus_as_space) {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  if (plus_as_space) t['+'] = ' ';
  return t;
}

constexpr std::array<unsigned char, 256> kDigitValues = MakeDigitValues();
// What the decoder writes for a byte outside an escape, indexed by options AND 1.
constexpr std::array<unsigned char, 256> kPlainBytes[2] = {MakePlainBytes(false),
                                                           MakePlainBytes(true)};

// Ten spare bytes past three per input byte.
constexpr int64_t kEncodeSlack = 10;

// Writes the text of b at p and returns the position after it.
inline unsigned char *EncodeOne(unsigned char b, const EscapeTable &table, unsigned char *p) {
  const Escape &e = table[b];
  std::memcpy(p, &e, sizeof e);
  return p + e.length;
}

#if defined(__SSE2__)
constexpr std::array<unsigned char, 256> MakeBitCounts() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>((b & 1) + t[b >> 1]);
  return t;
}
constexpr std::array<unsigned char, 256> kBitCounts = MakeBitCounts();

// A block with more escapes than this goes byte by byte, which is then faster; the
// encoder, expecting more of the same, goes on so for kDenseBytes from its start.
constexpr int kMaxBlockEscapes = 5;
constexpr int32_t kDenseBytes = 128;

// Lanes where x - first, taken unsigned, is below count.
inline __m128i InRange(__m128i x, char first, char count) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(first));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(count - 1))), d);
}
#endif

int32_t EncodeURL(const unsigned char *in, int32_t n, int32_t options, unsigned char *out) {
  const EscapeTable &table = kEscapes[options & 3];
  unsigned char *p = out;
  int32_t i = 0;
#if defined(__SSE2__)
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
  // Lanes that are not escaped.
  auto stays = [&](__m128i v) {
    __m128i keep = _mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26),
                                InRange(v, '0', 10));
    keep = _mm_or_si128(keep, InRange(v, '-', 2));  // "-" and "."
    keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('!')));
    keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('*')));
    keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
    keep = _mm_or_si128(keep, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    keep = _mm_or_si128(keep, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), keep_plus));
    return _mm_or_si128(keep, spaces_of(v));
  };
  auto load = [&](int32_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
  };
  auto store = [](unsigned char *at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v);
  };
  while (i + 32 <= n) {
    const __m128i block = load(i);
    const __m128i v = written(block);
    unsigned escapes = ~static_cast<unsigned>(_mm_movemask_epi8(stays(block))) & 0xFFFF;
    if (escapes == 0) {
      store(p, v);
      p += 16;
      i += 16;
      continue;
    }
    if (kBitCounts[escapes & 0xFF] + kBitCounts[escapes >> 8] > kMaxBlockEscapes) {
      // Dense escapes are likely to go on: take a few blocks by the table unchecked.
      const int32_t end = i + kDenseBytes < n ? i + kDenseBytes : n;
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
#endif
  for (; i < n; ++i) p = EncodeOne(in[i], table, p);
  return static_cast<int32_t>(p - out);
}

inline unsigned char EscapedByte(const unsigned char *digits) {
  return static_cast<unsigned char>((kDigitValues[digits[0]] << 4) | kDigitValues[digits[1]]);
}

int32_t DecodeURL(const unsigned char *in, int32_t n, bool plus_as_space, unsigned char *out) {
  const std::array<unsigned char, 256> &plain = kPlainBytes[plus_as_space ? 1 : 0];
  unsigned char *p = out;
  int32_t i = 0;
#if defined(__SSE2__)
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
  for (; i + 32 <= n; i += 16) {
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
    if (kBitCounts[escapes & 0xFF] + kBitCounts[escapes >> 8] > kMaxBlockEscapes) {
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
  i += skip;
#endif
  while (i < n) {
    if (in[i] == '%') {
      // A digit past the end of the input counts as 0.
      const unsigned hi = i + 1 < n ? kDigitValues[in[i + 1]] : 0;
      const unsigned lo = i + 2 < n ? kDigitValues[in[i + 2]] : 0;
      *p++ = static_cast<unsigned char>((hi << 4) | lo);
      i += 3;
    } else {
      *p++ = plain[in[i++]];
    }
  }
  return static_cast<int32_t>(p - out);
}

}  // namespace

extern "C" {

REALstring EncodingToURL1(REALstring s) { return EncodingToURL2(s, 0); }

REALstring EncodingToURL2(REALstring s, int32_t options) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(3 * static_cast<int64_t>(n) + kEncodeSlack);
  if (!out.ok()) return nullptr;
  const int32_t m = EncodeURL(view.data(), n, options, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingASCII);
}

REALstring DecodingToURL1(REALstring s) { return DecodingToURL2(s, 0); }

REALstring DecodingToURL2(REALstring s, int32_t options) {
  if (s == nullptr) return nullptr;
  const bool plus_as_space = (options & 1) != 0;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n);
  if (!out.ok()) return nullptr;
  const int32_t m = DecodeURL(view.data(), n, plus_as_space, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
