// Hex codec: sixteen bytes at a time where the processor allows it, one table lookup
// per byte for the rest, into a buffer sized once.
#include "codecs/hex.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The two digits of every byte value, high digit first.
struct DigitPair {
  char c[2];
};

constexpr std::array<DigitPair, 256> MakeDigitPairs() {
  std::array<DigitPair, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = {{kDigits[b >> 4], kDigits[b & 15]}};
  return t;
}

constexpr std::array<unsigned char, 256> MakeDigitValues() {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 10);
  return t;
}

constexpr std::array<DigitPair, 256> kDigitPairs = MakeDigitPairs();
constexpr std::array<unsigned char, 256> kDigitValues = MakeDigitValues();

// Largest input whose two digits per byte still fit in a host string.
constexpr int32_t kMaxEncodeInput = qxj::kMaxStringLength / 2;

void EncodeHex(const unsigned char *in, int32_t n, unsigned char *out) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each half-byte becomes '0' + h, plus 7 more above 9,
  // and the high and low digits are interleaved into 32 output bytes.
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i letter_gap = _mm_set1_epi8('A' - '0' - 10);
  auto digits = [&](__m128i h) {
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(h, nine), letter_gap);
    return _mm_add_epi8(_mm_add_epi8(h, zero_digit), letters);
  };
  for (; i + 16 <= n; i += 16, out += 32) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(v, 4), low_nibble));
    const __m128i low = digits(_mm_and_si128(v, low_nibble));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(high, low));
  }
#endif
  for (; i < n; ++i, out += 2) std::memcpy(out, kDigitPairs[in[i]].c, 2);
}

// Decodes k pairs of characters into k bytes.
void DecodeHex(const unsigned char *in, int32_t k, unsigned char *out) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen pairs at a time. A character's value is c - '0' when that is at most 9,
  // (c | 0x20) - 'a' + 10 when that lies in 10..15, and 0 otherwise; each pair, a
  // little-endian 16-bit lane, becomes (first << 4) | second in its low byte.
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  auto values = [&](__m128i c) {
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, case_bit), _mm_set1_epi8('a'));
    // Unsigned x < limit, as min(x, limit - 1) == x.
    const __m128i is_digit =
        _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i is_letter =
        _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    return _mm_or_si128(_mm_and_si128(is_digit, digit),
                        _mm_and_si128(is_letter, _mm_add_epi8(letter, ten)));
  };
  auto pairs = [&](__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low_byte), 4),
                        _mm_srli_epi16(v, 8));
  };
  for (; i + 16 <= k; i += 16) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    const __m128i a = values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    const __m128i b = values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_packus_epi16(pairs(a), pairs(b)));
  }
#endif
  for (; i < k; ++i) {
    const unsigned char *p = in + 2 * static_cast<int64_t>(i);
    out[i] = static_cast<unsigned char>((kDigitValues[p[0]] << 4) | kDigitValues[p[1]]);
  }
}

}  // namespace

extern "C" {

REALstring EncodingToHex(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0 || n > kMaxEncodeInput) return nullptr;
  const int64_t size = 2 * static_cast<int64_t>(n);
  qxj::ScratchBuffer out(size);
  if (!out.ok()) return nullptr;
  EncodeHex(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), static_cast<int32_t>(size), kEncodingASCII);
}

REALstring DecodingToHex(REALstring s) {
  qxj::rbText text(s);
  const int32_t n = text.ASCIILength();
  if (n < 2) return nullptr;
  const int32_t k = n / 2;
  qxj::ScratchBuffer out(k);
  if (!out.ok()) return nullptr;
  DecodeHex(reinterpret_cast<const unsigned char *>(text.ASCII()), k, out.data());
  return qxj::BuildHostString(out.data(), k, kEncodingRawBytes);
}

}  // extern "C"
