// yEnc decoding loops. The plain loop is the rule itself. The vector loops decode a
// whole block at once: each lane is its byte minus 42, or, where it holds "=", the next
// byte minus 106 (taken from a load one byte further on); the lanes that an escape
// consumed are then squeezed out with a byte shuffle. An escaped byte that lies in the
// next block is dropped there (carry), so only the scalar tail ever sees a "=" whose
// byte is missing.
#include "codecs/ydecode_kernels.h"

#include <bit>

namespace qxj {
namespace {

constexpr unsigned char kShift = 42;
constexpr unsigned char kEscape = '=';
// The byte after "=" loses 64 besides the usual 42.
constexpr unsigned char kEscapedShift = 64 + kShift;

// Decodes from in[i] on to the end of the input.
int32_t DecodeTail(const unsigned char *in, int32_t n, int32_t i, unsigned char *p,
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

#if defined(QXJ_CODEC_X86)
// Sixteen bytes at a time: the block is shifted and stored whole, and the output moves
// on only past the bytes before the first "=", which is decoded singly.
int32_t DecodeSse2(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
  const __m128i shift = _mm_set1_epi8(kShift);
  while (i + 16 <= n) {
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

// One block of sixteen at in + i, with 17 bytes readable there. `carry` (0 or 1) says
// the block's first byte was taken by an escape in the block before; it is set for
// the next block likewise.
__attribute__((target("ssse3"))) inline unsigned char *DecodeBlock16(
    const unsigned char *in, int32_t i, unsigned &carry, unsigned char *p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 1));
  const __m128i eq = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kEscape)));
  const __m128i plain = _mm_sub_epi8(v, _mm_set1_epi8(kShift));
  const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(eq)) & ~carry;
  if ((m | carry) == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), plain);
    return p + 16;
  }
  const __m128i escaped = _mm_sub_epi8(next, _mm_set1_epi8(static_cast<char>(kEscapedShift)));
  const __m128i decoded = _mm_or_si128(_mm_and_si128(eq, escaped), _mm_andnot_si128(eq, plain));
  const unsigned drop = static_cast<unsigned>(TwoByteEscapeStarts(m) << 1) | carry;
  carry = drop >> 16;
  return StorePacked16(decoded, ~drop, p);
}

__attribute__((target("ssse3"))) int32_t DecodeSsse3(const unsigned char *in, int32_t n,
                                                     unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
  unsigned carry = 0;
  for (; i + 17 <= n; i += 16) p = DecodeBlock16(in, i, carry, p);
  return DecodeTail(in, n, i + static_cast<int32_t>(carry), p, out);
}

// Thirty-two at a time, the rest as for SSSE3.
__attribute__((target("avx2"))) int32_t DecodeAvx2(const unsigned char *in, int32_t n,
                                                   unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
  unsigned carry = 0;
  const __m256i escape = _mm256_set1_epi8(static_cast<char>(kEscape));
  const __m256i shift = _mm256_set1_epi8(kShift);
  const __m256i escaped_shift = _mm256_set1_epi8(static_cast<char>(kEscapedShift));
  for (; i + 33 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
    const __m256i eq = _mm256_cmpeq_epi8(v, escape);
    const __m256i plain = _mm256_sub_epi8(v, shift);
    const uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(eq)) & ~carry;
    if ((m | carry) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), plain);
      p += 32;
      continue;
    }
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 1));
    const __m256i decoded = _mm256_blendv_epi8(plain, _mm256_sub_epi8(next, escaped_shift), eq);
    const uint64_t drop = (TwoByteEscapeStarts(m) << 1) | carry;
    carry = static_cast<unsigned>(drop >> 32);
    const unsigned keep = ~static_cast<unsigned>(drop);
    p = StorePacked16(_mm256_castsi256_si128(decoded), keep, p);
    p = StorePacked16(_mm256_extracti128_si256(decoded, 1), keep >> 16, p);
  }
  for (; i + 17 <= n; i += 16) p = DecodeBlock16(in, i, carry, p);
  return DecodeTail(in, n, i + static_cast<int32_t>(carry), p, out);
}
#endif

}  // namespace

int32_t DecodeYEncWith(CodecSimd level, const unsigned char *in, int32_t n,
                       unsigned char *out) {
  switch (level) {
#if defined(QXJ_CODEC_X86)
    case CodecSimd::kAvx2: return DecodeAvx2(in, n, out);
    case CodecSimd::kSsse3: return DecodeSsse3(in, n, out);
    case CodecSimd::kSse2: return DecodeSse2(in, n, out);
#endif
    default: return DecodePlain(in, n, out);
  }
}

int32_t DecodeYEnc(const unsigned char *in, int32_t n, unsigned char *out) {
  return DecodeYEncWith(BestCodecSimd(), in, n, out);
}

}  // namespace qxj
