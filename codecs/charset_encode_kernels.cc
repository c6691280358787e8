// The plain loop reads one character at a time: its lead byte gives its length (below
// 0x80 one byte, C0..DF two, E0..EF three, F0 and up four), its payload bits give the
// code point whatever its continuation bytes hold, and the index gives the byte. A
// four-byte character is beyond the index and dropped; so are a continuation byte
// where a lead should be and a character cut short by the end of the input. Valid
// UTF-8 never meets those three cases; they are fixed only so that every loop reads
// any input alike and never past its end.
//
// The vector loops take blocks of ASCII and of two-byte characters led by C2 or C3
// (U+0080..U+00FF, which both charsets keep as their own bytes or drop wholesale): each
// continuation lane becomes its character's byte, the lead lanes and any dropped
// characters are left-packed away. A block of any other shape goes by plain steps to
// its end, and the next block starts where the last of those characters ended.
#include "codecs/charset_encode_kernels.h"

#include <bit>

#include "simd/left_pack.h"
#include "simd/simd.h"

namespace qxj {
namespace {

// The character at in[i], written through the index when the charset has it; returns
// where the next one starts. Writes one byte at o whether it keeps it or not, which
// stays inside the bound: o never passes i.
inline int64_t Step(const uint8_t *index, const unsigned char *in, int64_t i, int64_t n,
                    unsigned char **o) {
  const uint32_t b = in[i];
  uint32_t c;
  int64_t length;
  if (b < 0x80) {
    c = b;
    length = 1;
  } else if (b < 0xC0) {
    return i + 1;
  } else if (b < 0xE0) {
    if (n - i < 2) return n;
    c = ((b & 0x1F) << 6) | (in[i + 1] & 0x3Fu);
    length = 2;
  } else if (b < 0xF0) {
    if (n - i < 3) return n;
    c = ((b & 0x0F) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
    length = 3;
  } else {
    return n - i < 4 ? n : i + 4;
  }
  const uint8_t byte = index[c];
  **o = byte;
  *o += (byte != 0 || c == 0) ? 1 : 0;
  return i + length;
}

// Plain steps from in[i] until a character ends at or past `edge`.
inline int64_t Steps(const uint8_t *index, const unsigned char *in, int64_t i, int64_t edge,
                     int64_t n, unsigned char **o) {
  while (i < edge) i = Step(index, in, i, n, o);
  return i;
}

int32_t Plain(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
              unsigned char *out) {
  unsigned char *o = out;
  Steps(index.bytes.data(), in, 0, n, n, &o);
  return static_cast<int32_t>(o - out);
}

#if defined(QXJ_SIMD_X86)
int32_t Sse2(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
             unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  unsigned char *o = out;
  int64_t i = 0;
  while (n - i >= 16) {
    const __m128i v = Load16(in + i);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    // Stored whole either way, for the block's ASCII or its ASCII prefix.
    Store16(o, v);
    if (high == 0) {
      o += 16;
      i += 16;
      continue;
    }
    const int ascii = std::countr_zero(high);
    o += ascii;
    i = Steps(table, in, i + ascii, i + 16, n, &o);
  }
  Steps(table, in, i, n, n, &o);
  return static_cast<int32_t>(o - out);
}

// The vector blocks below start where the block before them ended, even when that one
// ended in a lead: its continuation is then this block's first lane, whose character
// the lane before it (the last of the block before) completes. So a block's place
// never waits for the one before it to be decoded. A block that goes by plain steps
// starts them at that lead, which no block has written.

QXJ_TARGET_SSSE3 int32_t Ssse3(const CharsetByteIndex &index, const unsigned char *in,
                               int32_t n, unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const __m128i lead_bits = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
  unsigned char *o = out;
  int64_t i = 0;
  __m128i last = _mm_setzero_si128();  // the block before, or zeros after plain steps
  int64_t carried = 0;                 // 1 when its last byte is a lead
  while (n - i >= 16) {
    const __m128i v = Load16(in + i);
    // Each lane beside the lane before it.
    const __m128i prev = _mm_alignr_epi8(v, last, 15);
    const __m128i lead_before = _mm_cmpeq_epi8(_mm_and_si128(prev, lead_bits), c2);
    if (_mm_movemask_epi8(_mm_or_si128(v, lead_before)) == 0) {
      Store16(o, v);
      o += 16;
      i += 16;
      last = v;
      continue;
    }
    const __m128i lead = _mm_cmpeq_epi8(_mm_and_si128(v, lead_bits), c2);
    // 0x80..0xBF are the signed bytes below -64.
    const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)));
    const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
    // Every byte above 0x7F a lead or a continuation, and continuations exactly after
    // leads.
    const __m128i bad = _mm_or_si128(_mm_xor_si128(lead_before, cont),
                                     _mm_andnot_si128(_mm_or_si128(lead, cont), high));
    if (_mm_movemask_epi8(bad) != 0) {
      i = Steps(table, in, i - carried, i + 16, n, &o);
      last = _mm_setzero_si128();
      carried = 0;
      continue;
    }
    // After C3 a continuation stands for 0x40 more.
    const __m128i bytes = _mm_or_si128(
        v, _mm_and_si128(_mm_cmpeq_epi8(prev, _mm_set1_epi8(static_cast<char>(0xC3))),
                         _mm_set1_epi8(0x40)));
    __m128i drop = lead;
    if (drop_c1) {
      // U+0080..U+009F: C2 then 0x80..0x9F, the signed bytes below -96.
      drop = _mm_or_si128(drop, _mm_and_si128(_mm_cmpeq_epi8(prev, c2),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0)))));
    }
    o = StorePacked16(bytes, ~static_cast<unsigned>(_mm_movemask_epi8(drop)) & 0xFFFF, o);
    carried = (in[i + 15] & 0xFE) == 0xC2 ? 1 : 0;
    last = v;
    i += 16;
  }
  Steps(table, in, i - carried, n, n, &o);
  return static_cast<int32_t>(o - out);
}

// The SSSE3 block in 32 lanes: the byte shuffle stays within each 16-lane half, which
// is all the pack needs, as its controls move lanes within groups of eight.
QXJ_TARGET_AVX2 int32_t Avx2(const CharsetByteIndex &index, const unsigned char *in,
                             int32_t n, unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const __m256i lead_bits = _mm256_set1_epi8(static_cast<char>(0xFE));
  const __m256i c2 = _mm256_set1_epi8(static_cast<char>(0xC2));
  unsigned char *o = out;
  int64_t i = 0;
  __m256i last = _mm256_setzero_si256();
  int64_t carried = 0;
  while (n - i >= 32) {
    const __m256i v = Load32(in + i);
    // Lane 0 takes the last lane of the block before, lane 16 lane 15 of this one.
    const __m256i prev = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(last, v, 0x21), 15);
    const __m256i lead_before = _mm256_cmpeq_epi8(_mm256_and_si256(prev, lead_bits), c2);
    if (_mm256_movemask_epi8(_mm256_or_si256(v, lead_before)) == 0) {
      Store32(o, v);
      o += 32;
      i += 32;
      last = v;
      continue;
    }
    const __m256i lead = _mm256_cmpeq_epi8(_mm256_and_si256(v, lead_bits), c2);
    const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), v);
    const __m256i high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const __m256i bad = _mm256_or_si256(_mm256_xor_si256(lead_before, cont),
                                        _mm256_andnot_si256(_mm256_or_si256(lead, cont), high));
    if (!_mm256_testz_si256(bad, bad)) {
      i = Steps(table, in, i - carried, i + 32, n, &o);
      last = _mm256_setzero_si256();
      carried = 0;
      continue;
    }
    const __m256i bytes = _mm256_or_si256(
        v, _mm256_and_si256(_mm256_cmpeq_epi8(prev, _mm256_set1_epi8(static_cast<char>(0xC3))),
                            _mm256_set1_epi8(0x40)));
    __m256i drop = lead;
    if (drop_c1) {
      drop = _mm256_or_si256(
          drop, _mm256_and_si256(_mm256_cmpeq_epi8(prev, c2),
                                 _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xA0)), v)));
    }
    const uint32_t keep = ~static_cast<uint32_t>(_mm256_movemask_epi8(drop));
    const unsigned k0 = keep & 0xFF, k1 = (keep >> 8) & 0xFF, k2 = (keep >> 16) & 0xFF,
                   k3 = keep >> 24;
    const uint64_t high_half = 0x0808080808080808ull;
    const __m256i control = _mm256_setr_epi64x(
        static_cast<long long>(kPackControls.shuffle[k0]),
        static_cast<long long>(kPackControls.shuffle[k1] + high_half),
        static_cast<long long>(kPackControls.shuffle[k2]),
        static_cast<long long>(kPackControls.shuffle[k3] + high_half));
    const __m256i packed = _mm256_shuffle_epi8(bytes, control);
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i upper = _mm256_extracti128_si256(packed, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), low);
    o += kPackControls.count[k0];
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_unpackhi_epi64(low, low));
    o += kPackControls.count[k1];
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), upper);
    o += kPackControls.count[k2];
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_unpackhi_epi64(upper, upper));
    o += kPackControls.count[k3];
    carried = (in[i + 31] & 0xFE) == 0xC2 ? 1 : 0;
    last = v;
    i += 32;
  }
  Steps(table, in, i - carried, n, n, &o);
  return static_cast<int32_t>(o - out);
}
#endif

#if defined(QXJ_SIMD_NEON)
// The SSSE3 block, with a table lookup for the pack.
int32_t Neon(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
             unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const uint8x16_t lead_bits = vdupq_n_u8(0xFE);
  const uint8x16_t c2 = vdupq_n_u8(0xC2);
  unsigned char *o = out;
  int64_t i = 0;
  uint8x16_t last = vdupq_n_u8(0);
  int64_t carried = 0;
  while (n - i >= 16) {
    const uint8x16_t v = Load16(in + i);
    const uint8x16_t prev = vextq_u8(last, v, 15);
    const uint8x16_t lead_before = vceqq_u8(vandq_u8(prev, lead_bits), c2);
    if (vmaxvq_u8(vorrq_u8(v, lead_before)) < 0x80) {
      Store16(o, v);
      o += 16;
      i += 16;
      last = v;
      continue;
    }
    const uint8x16_t lead = vceqq_u8(vandq_u8(v, lead_bits), c2);
    const uint8x16_t cont = vceqq_u8(vandq_u8(v, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
    const uint8x16_t high = vcgeq_u8(v, vdupq_n_u8(0x80));
    const uint8x16_t bad = vorrq_u8(veorq_u8(lead_before, cont), vbicq_u8(high, vorrq_u8(lead, cont)));
    if (AnyLane(bad)) {
      i = Steps(table, in, i - carried, i + 16, n, &o);
      last = vdupq_n_u8(0);
      carried = 0;
      continue;
    }
    const uint8x16_t bytes =
        vorrq_u8(v, vandq_u8(vceqq_u8(prev, vdupq_n_u8(0xC3)), vdupq_n_u8(0x40)));
    uint8x16_t drop = lead;
    if (drop_c1) {
      drop = vorrq_u8(drop, vandq_u8(vceqq_u8(prev, c2), vcltq_u8(v, vdupq_n_u8(0xA0))));
    }
    o = StorePacked16(bytes, MoveMask16(vmvnq_u8(drop)), o);
    carried = (in[i + 15] & 0xFE) == 0xC2 ? 1 : 0;
    last = v;
    i += 16;
  }
  Steps(table, in, i - carried, n, n, &o);
  return static_cast<int32_t>(o - out);
}
#endif

}  // namespace

int32_t Utf8ToCharsetWith(SimdLevel level, const CharsetByteIndex &index,
                          const unsigned char *in, int32_t n, unsigned char *out) {
  // The blocks assume the shape of U+0000..U+00FF that both charsets have.
  if (index.latin1_shape == CharsetByteIndex::kOther) return Plain(index, in, n, out);
#if defined(QXJ_SIMD_X86)
  if (level == SimdLevel::kAvx2) return Avx2(index, in, n, out);
  if (level == SimdLevel::kSsse3) return Ssse3(index, in, n, out);
  if (level != SimdLevel::kPlain) return Sse2(index, in, n, out);
#elif defined(QXJ_SIMD_NEON)
  if (level != SimdLevel::kPlain) return Neon(index, in, n, out);
#endif
  (void)level;
  return Plain(index, in, n, out);
}

int32_t Utf8ToCharset(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
                      unsigned char *out) {
  return Utf8ToCharsetWith(BestSimdLevel(), index, in, n, out);
}

}  // namespace qxj
