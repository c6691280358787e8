// yEnc decoding loops. The plain loop is the rule itself. The vector loops decode a
// whole block at once: each lane is its byte minus 42, or, where it holds "=", the next
// byte minus 106 (taken from a load one byte further on); the lanes that an escape
// consumed are then squeezed out with a byte shuffle. An escaped byte that lies in the
// next block is dropped there (carry), so only the scalar tail ever sees a "=" whose
// byte is missing. SSSE3, AVX2 and NEON work so; the SSE2 loop, which has no byte
// shuffle, decodes each "=" singly.
#include "codecs/ydecode_kernels.h"

#include <bit>

#include "simd/carry_pack.h"
#include "simd/escape_starts.h"
#include "simd/simd.h"

namespace qxj {
namespace {

constexpr unsigned char kShift = 42;
constexpr unsigned char kEscape = '=';
// The byte after "=" loses 64 besides the usual 42.
constexpr unsigned char kEscapedShift = 64 + kShift;

// Decodes from in[i] on to the end of the input. The position is 64-bit: a final "="
// steps it to n + 1, past the 32-bit range for the longest inputs.
int32_t DecodeTail(const unsigned char *in, int32_t n, int64_t i, unsigned char *p,
                   unsigned char *out) {
  while (i < n) {
    if (in[i] != kEscape) {
      *p++ = static_cast<unsigned char>(in[i] - kShift);
      i += 1;
    } else {
      // A final "=" has nothing after it: decode it as if a zero byte followed.
      const unsigned char escaped = i + 1 < n ? in[i + 1] : 0;
      *p++ = static_cast<unsigned char>(escaped - kEscapedShift);
      i += 2;
    }
  }
  return static_cast<int32_t>(p - out);
}

int32_t DecodePlain(const unsigned char *in, int32_t n, unsigned char *out) {
  return DecodeTail(in, n, 0, out, out);
}

#if defined(QXJ_SIMD_X86)
// Sixteen bytes at a time: the block is shifted and stored whole, and the output moves
// on only past the bytes before the first "=", which is decoded singly.
int32_t DecodeSse2(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int64_t i = 0;  // an escape at the end steps it to n + 1
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
  const __m128i shift = _mm_set1_epi8(kShift);
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_sub_epi8(v, shift));
    const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, escape)));
    if (escapes == 0) {
      i += 16;
      p += 16;
      continue;
    }
    const int plain = std::countr_zero(escapes);
    i += plain;
    p += plain;
    // The output never runs ahead of the input, so the store stays within n bytes.
    const unsigned char escaped = i + 1 < n ? in[i + 1] : 0;
    *p++ = static_cast<unsigned char>(escaped - kEscapedShift);
    i += 2;
  }
  return DecodeTail(in, n, i, p, out);
}

// The carry-and-pack decoder (simd/carry_pack.h): each lane is its byte minus 42, or,
// where it holds "=", the next byte minus 106.
struct YEncEscapes {
  static constexpr int32_t kReach = 1;
  QXJ_TARGET_SSSE3 __m128i Marks16(__m128i v) const {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEscape)));
  }
  QXJ_TARGET_SSSE3 __m128i Plain16(__m128i v) const {
    return _mm_sub_epi8(v, _mm_set1_epi8(kShift));
  }
  QXJ_TARGET_SSSE3 void Escaped16(const unsigned char *at, __m128i, __m128i eq, __m128i plain,
                                  uint64_t m, __m128i *decoded, uint64_t *consumed) const {
    const __m128i escaped =
        _mm_sub_epi8(Load16(at + 1), _mm_set1_epi8(static_cast<char>(kEscapedShift)));
    *decoded = _mm_or_si128(_mm_and_si128(eq, escaped), _mm_andnot_si128(eq, plain));
    *consumed = TwoByteEscapeStarts(m) << 1;
  }
  QXJ_TARGET_AVX2 __m256i Marks32(__m256i v) const {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kEscape)));
  }
  QXJ_TARGET_AVX2 __m256i Plain32(__m256i v) const {
    return _mm256_sub_epi8(v, _mm256_set1_epi8(kShift));
  }
  QXJ_TARGET_AVX2 void Escaped32(const unsigned char *at, __m256i, __m256i eq, __m256i plain,
                                 uint64_t m, __m256i *decoded, uint64_t *consumed) const {
    const __m256i escaped =
        _mm256_sub_epi8(Load32(at + 1), _mm256_set1_epi8(static_cast<char>(kEscapedShift)));
    *decoded = SelectBytes256(plain, escaped, eq);
    *consumed = TwoByteEscapeStarts(m) << 1;
  }
};

QXJ_TARGET_SSSE3 int32_t DecodeSsse3(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(YEncEscapes{}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), p, out);
}

QXJ_TARGET_AVX2 int32_t DecodeAvx2(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack32(YEncEscapes{}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), p, out);
}
#endif

#if defined(QXJ_SIMD_NEON)
// The carry-and-pack decoder with NEON vectors, as the SSSE3 one.
struct YEncEscapesNeon {
  static constexpr int32_t kReach = 1;
  uint8x16_t Marks16(uint8x16_t v) const { return vceqq_u8(v, vdupq_n_u8(kEscape)); }
  uint8x16_t Plain16(uint8x16_t v) const { return vsubq_u8(v, vdupq_n_u8(kShift)); }
  void Escaped16(const unsigned char *at, uint8x16_t, uint8x16_t eq, uint8x16_t plain,
                 uint64_t m, uint8x16_t *decoded, uint64_t *consumed) const {
    const uint8x16_t escaped = vsubq_u8(Load16(at + 1), vdupq_n_u8(kEscapedShift));
    *decoded = vbslq_u8(eq, escaped, plain);
    *consumed = TwoByteEscapeStarts(m) << 1;
  }
};

int32_t DecodeNeon(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
  unsigned carry = 0;
  unsigned char *p = CarryPack16(YEncEscapesNeon{}, in, n, i, carry, out);
  return DecodeTail(in, n, i + CarriedLanes(carry), p, out);
}
#endif

}  // namespace

int32_t DecodeYEncWith(SimdLevel level, const unsigned char *in, int32_t n,
                       unsigned char *out) {
  switch (level) {
#if defined(QXJ_SIMD_X86)
    case SimdLevel::kAvx2: return DecodeAvx2(in, n, out);
    case SimdLevel::kSsse3: return DecodeSsse3(in, n, out);
    case SimdLevel::kSse2: return DecodeSse2(in, n, out);
#endif
#if defined(QXJ_SIMD_NEON)
    case SimdLevel::kNeon: return DecodeNeon(in, n, out);
#endif
    default: return DecodePlain(in, n, out);
  }
}

int32_t DecodeYEnc(const unsigned char *in, int32_t n, unsigned char *out) {
  return DecodeYEncWith(BestSimdLevel(), in, n, out);
}

}  // namespace qxj
