// MySQL unescape loops. The plain loop is the rule, with a 256-entry table for the byte
// after a backslash. The SSE2 loop copies the runs between backslashes as whole
// blocks. The SSSE3, AVX2 and NEON loops decide a whole block at once: a lane holding a
// backslash whose next byte (from a load one byte further on) is in the table takes
// that escape's byte, the lanes such escapes consumed are squeezed out with a byte
// shuffle, and a consumed lane in the next block is dropped there (carry).
#include "codecs/mysql_unescape_kernels.h"

#include <array>
#include <bit>

#include "simd/carry_pack.h"
#include "simd/escape_starts.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// The byte an escape stands for, or -1 when the escape is not recognised.
constexpr std::array<int16_t, 256> MakeEscapes() {
  std::array<int16_t, 256> t{};
  for (auto &v : t) v = -1;
  t['0'] = 0x00;
  t['b'] = 0x08;
  t['t'] = 0x09;
  t['n'] = 0x0A;
  t['r'] = 0x0D;
  t['Z'] = 0x1A;
  t['"'] = 0x22;
  t['%'] = 0x25;
  t['\''] = 0x27;
  t['\\'] = 0x5C;
  t['_'] = 0x5F;
  return t;
}

constexpr std::array<int16_t, 256> kEscapes = MakeEscapes();

// Writes what the escape backslash, x stands for at p; returns the position after it.
inline unsigned char *UnescapeOne(unsigned char x, unsigned char *p) {
  const int16_t escaped = kEscapes[x];
  if (escaped >= 0) {
    *p++ = static_cast<unsigned char>(escaped);
  } else {
    *p++ = '\\';
    *p++ = x;
  }
  return p;
}

// Unescapes from in[i] on to the end of the input.
int32_t UnescapeTail(const unsigned char *in, int32_t n, int32_t i, unsigned char *p,
                     unsigned char *out) {
  while (i < n) {
    if (in[i] != '\\') {
      *p++ = in[i++];
    } else if (i + 1 == n) {  // a trailing backslash stays
      *p++ = '\\';
      ++i;
    } else {
      p = UnescapeOne(in[i + 1], p);
      i += 2;
    }
  }
  return static_cast<int32_t>(p - out);
}

int32_t UnescapePlain(const unsigned char *in, int32_t n, unsigned char *out) {
  return UnescapeTail(in, n, 0, out, out);
}

#if defined(QXJ_SIMD_X86) || defined(QXJ_SIMD_NEON)
// Which bytes x make an escape with the backslash before them, and what they stand
// for, sixteen or thirty-two lanes at a time through nibble lookups. Each known byte
// has a class bit that both of its nibbles' entries contain: the high nibbles 2, 3, 5,
// 6 and 7 own bits 0 to 5 (5 two of them: one for "Z", which stands for another byte,
// one for the backslash and "_", which stand for themselves), and a byte is in the
// table when its two entries share a bit. The six bytes that stand for another byte
// (0 b t n r Z) have the bits of kTranslates; their change, x XOR byte, is looked up
// by (x + (x >> 4)) AND 15, which is 3, 8, 11, 4, 9 and 15 for them.
constexpr unsigned char kClassByLow[16] = {0x02, 0, 0x01 | 0x10 | 0x20, 0, 0x20, 0x01, 0, 0x01,
                                  0,    0, 0x08,               0, 0x04, 0,    0x10, 0x04};
constexpr unsigned char kClassByHigh[16] = {0, 0, 0x01, 0x02, 0, 0x04 | 0x08, 0x10, 0x20,
                                   0, 0, 0,    0,    0, 0,           0,    0};
constexpr unsigned char kTranslates = 0x02 | 0x08 | 0x10 | 0x20;
constexpr unsigned char kChangeByKey[16] = {0, 0, 0, '0' ^ 0x00, 'n' ^ 0x0A, 0, 0, 0, 'b' ^ 0x08,
                                   'r' ^ 0x0D, 0, 't' ^ 0x09, 0, 0, 0, 'Z' ^ 0x1A};
#endif

#if defined(QXJ_SIMD_X86)
// Sixteen bytes at a time. The runs between backslashes are stored as whole blocks from
// a load at their start; an escape that reaches into the next block makes that block
// start one byte later (skip). The output never runs ahead of the input, and 32 input
// bytes must remain, so that every load, store and escaped byte stays inside.
int32_t UnescapeSse2(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
  const __m128i backslash = _mm_set1_epi8('\\');
  auto store_run = [&](int32_t at, unsigned char *to) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at)));
  };
  int skip = 0;
  for (; n - i >= 32; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    unsigned escapes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash))) &
        (~0u << skip);
    int start = skip;
    while (escapes != 0) {
      const int j = std::countr_zero(escapes);
      store_run(i + start, p);
      p += j - start;
      p = UnescapeOne(in[i + j + 1], p);
      start = j + 2;
      escapes = start < 16 ? escapes & (~0u << start) : 0;
    }
    if (start < 16) {
      store_run(i + start, p);
      p += 16 - start;
      skip = 0;
    } else {
      skip = start - 16;
    }
  }
  return UnescapeTail(in, n, i + skip, p, out);
}

struct Escapes16 {
  __m128i not_recognised;  // all ones where backslash, x is not in the table
  __m128i value;           // the byte it stands for where it is
};

struct Escapes32 {
  __m256i not_recognised;
  __m256i value;
};

QXJ_TARGET_SSSE3 inline __m128i Table16(const unsigned char (&t)[16]) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
}

QXJ_TARGET_SSSE3 inline Escapes16 Classify16(__m128i x) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(x, nibble);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  // Bytes from 0x80 up have high nibbles 8 to 15, whose entries are empty.
  const __m128i klass = _mm_and_si128(_mm_shuffle_epi8(Table16(kClassByLow), low),
                                      _mm_shuffle_epi8(Table16(kClassByHigh), high));
  const __m128i zero = _mm_setzero_si128();
  const __m128i not_translated =
      _mm_cmpeq_epi8(_mm_and_si128(klass, _mm_set1_epi8(static_cast<char>(kTranslates))), zero);
  const __m128i key = _mm_and_si128(_mm_add_epi8(x, high), nibble);
  const __m128i change =
      _mm_andnot_si128(not_translated, _mm_shuffle_epi8(Table16(kChangeByKey), key));
  return {_mm_cmpeq_epi8(klass, zero), _mm_xor_si128(x, change)};
}

QXJ_TARGET_AVX2 inline __m256i Table32(const unsigned char (&t)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}

QXJ_TARGET_AVX2 inline Escapes32 Classify32(__m256i x) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(x, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  const __m256i klass = _mm256_and_si256(_mm256_shuffle_epi8(Table32(kClassByLow), low),
                                         _mm256_shuffle_epi8(Table32(kClassByHigh), high));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i not_translated =
      _mm256_cmpeq_epi8(_mm256_and_si256(klass, _mm256_set1_epi8(static_cast<char>(kTranslates))), zero);
  const __m256i key = _mm256_and_si256(_mm256_add_epi8(x, high), nibble);
  const __m256i change =
      _mm256_andnot_si256(not_translated, _mm256_shuffle_epi8(Table32(kChangeByKey), key));
  return {_mm256_cmpeq_epi8(klass, zero), _mm256_xor_si256(x, change)};
}

// The carry-and-pack decoder (simd/carry_pack.h): a lane holding a backslash whose next
// byte is in the table takes that escape's byte. A byte taken by an escape it is not
// recognised with is no backslash, so it is kept and can start nothing: only
// recognised ones are consumed.
struct MySQLEscapes {
  static constexpr int32_t kReach = 1;
  QXJ_TARGET_SSSE3 __m128i Marks16(__m128i v) const {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  }
  QXJ_TARGET_SSSE3 __m128i Plain16(__m128i v) const { return v; }
  QXJ_TARGET_SSSE3 void Escaped16(const unsigned char *at, __m128i v, __m128i backslash,
                                  __m128i, uint64_t m, __m128i *decoded,
                                  uint64_t *consumed) const {
    const Escapes16 e = Classify16(Load16(at + 1));
    const __m128i take = _mm_andnot_si128(e.not_recognised, backslash);
    *decoded = _mm_or_si128(_mm_and_si128(take, e.value), _mm_andnot_si128(take, v));
    const uint64_t recognised =
        ~static_cast<unsigned>(_mm_movemask_epi8(e.not_recognised)) & 0xFFFF;
    *consumed = (TwoByteEscapeStarts(m) & recognised) << 1;
  }
  QXJ_TARGET_AVX2 __m256i Marks32(__m256i v) const {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'));
  }
  QXJ_TARGET_AVX2 __m256i Plain32(__m256i v) const { return v; }
  QXJ_TARGET_AVX2 void Escaped32(const unsigned char *at, __m256i v, __m256i backslash,
                                 __m256i, uint64_t m, __m256i *decoded,
                                 uint64_t *consumed) const {
    const Escapes32 e = Classify32(Load32(at + 1));
    const __m256i take = _mm256_andnot_si256(e.not_recognised, backslash);
    *decoded = SelectBytes256(v, e.value, take);
    const uint64_t recognised = ~static_cast<uint32_t>(_mm256_movemask_epi8(e.not_recognised));
    *consumed = (TwoByteEscapeStarts(m) & recognised) << 1;
  }
};

QXJ_TARGET_SSSE3 int32_t UnescapeSsse3(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(MySQLEscapes{}, in, n, i, carry, out);
  return UnescapeTail(in, n, i + CarriedLanes(carry), p, out);
}

QXJ_TARGET_AVX2 int32_t UnescapeAvx2(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack32(MySQLEscapes{}, in, n, i, carry, out);
  return UnescapeTail(in, n, i + CarriedLanes(carry), p, out);
}
#endif

#if defined(QXJ_SIMD_NEON)
struct EscapesNeon {
  uint8x16_t not_recognised;  // all ones where backslash, x is not in the table
  uint8x16_t value;           // the byte it stands for where it is
};

// As Classify16; a bit test gives the translated lanes without the inverted compare.
inline EscapesNeon ClassifyNeon(uint8x16_t x) {
  const uint8x16_t nibble = vdupq_n_u8(0x0F);
  const uint8x16_t low = vandq_u8(x, nibble);
  const uint8x16_t high = vshrq_n_u8(x, 4);
  const uint8x16_t klass =
      vandq_u8(vqtbl1q_u8(vld1q_u8(kClassByLow), low), vqtbl1q_u8(vld1q_u8(kClassByHigh), high));
  const uint8x16_t translated = vtstq_u8(klass, vdupq_n_u8(kTranslates));
  const uint8x16_t key = vandq_u8(vaddq_u8(x, high), nibble);
  const uint8x16_t change = vandq_u8(translated, vqtbl1q_u8(vld1q_u8(kChangeByKey), key));
  return {vceqzq_u8(klass), veorq_u8(x, change)};
}

// The carry-and-pack decoder with NEON vectors, as the SSSE3 one.
struct MySQLEscapesNeon {
  static constexpr int32_t kReach = 1;
  uint8x16_t Marks16(uint8x16_t v) const { return vceqq_u8(v, vdupq_n_u8('\\')); }
  uint8x16_t Plain16(uint8x16_t v) const { return v; }
  void Escaped16(const unsigned char *at, uint8x16_t v, uint8x16_t backslash, uint8x16_t,
                 uint64_t m, uint8x16_t *decoded, uint64_t *consumed) const {
    const EscapesNeon e = ClassifyNeon(Load16(at + 1));
    *decoded = vbslq_u8(vbicq_u8(backslash, e.not_recognised), e.value, v);
    const uint64_t recognised = ~MoveMask16(e.not_recognised) & 0xFFFF;
    *consumed = (TwoByteEscapeStarts(m) & recognised) << 1;
  }
};

int32_t UnescapeNeon(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(MySQLEscapesNeon{}, in, n, i, carry, out);
  return UnescapeTail(in, n, i + CarriedLanes(carry), p, out);
}
#endif

}  // namespace

int32_t UnescapeMySQLWith(SimdLevel level, const unsigned char *in, int32_t n,
                          unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return UnescapeAvx2(in, n, out);
    case SimdLevel::kSsse3: return UnescapeSsse3(in, n, out);
    case SimdLevel::kSse2: return UnescapeSse2(in, n, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return UnescapeNeon(in, n, out);
#endif
    default: return UnescapePlain(in, n, out);
  }
}

int32_t UnescapeMySQL(const unsigned char *in, int32_t n, unsigned char *out) {
  return UnescapeMySQLWith(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
