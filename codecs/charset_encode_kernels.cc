// The plain loop reads one character at a time: its lead byte gives its length (below
// 0x80 one byte, C0..DF two, E0..EF three, F0 and up four), its payload bits give the
// code point whatever its continuation bytes hold, and the index gives the byte. A
// four-byte character is beyond the index and dropped; so are a continuation byte
// where a lead should be and a character cut short by the end of the input. Valid
// UTF-8 never meets those three cases; they are fixed only so that every loop reads
// any input alike and never past its end.
//
// The vector loops (SSSE3, AVX2, NEON; SSE2 copies ASCII blocks only) keep ASCII lanes
// and the continuation lanes of C2 and C3 as their characters' bytes, and left-pack
// away the rest; a block they cannot read so goes by plain steps to its end.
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
#endif

// Where a character cut by the end of a vector block began: how many of the block's
// last bytes belong to it (0 when the block ends with a whole character). Text cuts a
// character at a block's end often and at random, so this takes no branch.
inline int64_t CutAtEnd(const unsigned char *end) {
  int64_t cut = end[-3] >= 0xF0 ? 3 : 0;
  cut = end[-2] >= 0xE0 ? 2 : cut;
  return end[-1] >= 0xC0 ? 1 : cut;
}

// Whether the block after `end` may be tried in the cheap shape: it does not start
// inside a character, or only inside one led by C2 or C3.
inline bool CheapStart(const unsigned char *end, int64_t cut) {
  return (cut == 0) | ((cut == 1) & ((end[-1] & 0xFE) == 0xC2));
}

// The vector blocks below start where the block before them ended, even inside a
// character: its first lanes are then the continuations of one that the lanes before
// it (the last of the block before) began. So a block's place never waits for the
// one before it to be decoded. A block that goes by plain steps starts them where
// that character began, which no block has written.
//
// Each block is tried in two shapes. The first, cheap one is ASCII and characters led
// by C2 or C3, all of whose continuations come right after such a lead; it needs a
// block that does not start inside another kind of character. The second takes any
// character whose lead has all the continuations it needs and none it does not,
// provided that the index agrees to drop every character from U+0100 up in it (see
// lead_high): other scripts and astral characters are dropped in lanes too. In both,
// ASCII lanes and the continuations of C2 and C3 are kept, the latter as their
// character's byte, and everything else packed away.

#if defined(QXJ_SIMD_X86)
// The second shape, for a block v after the block `last`. Kept out of line: its
// constants would otherwise crowd the registers of the loop's common path.
QXJ_TARGET_SSSE3 __attribute__((noinline)) bool AnyShapeSsse3(const CharsetByteIndex &index,
                                                              __m128i v, __m128i last) {
  const __m128i prev = _mm_alignr_epi8(v, last, 15);
  const __m128i prev2 = _mm_alignr_epi8(v, last, 14);
  const __m128i prev3 = _mm_alignr_epi8(v, last, 13);
  // Lanes that must be continuations: one after a lead, two after one from E0 up,
  // three after one from F0 up.
  const __m128i must = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(prev, _mm_set1_epi8(static_cast<char>(0xC0))), prev),
                   _mm_cmpeq_epi8(_mm_max_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0))), prev2)),
      _mm_cmpeq_epi8(_mm_max_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0))), prev3));
  const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i left = _mm_and_si128(
      _mm_shuffle_epi8(Load16(index.lead_high.data()), _mm_and_si128(_mm_srli_epi16(v, 4), nibble)),
      _mm_shuffle_epi8(Load16(index.lead_low.data()), _mm_and_si128(v, nibble)));
  // E0 then 0x80..0x9F is overlong, the signed bytes below -96.
  const __m128i overlong =
      _mm_and_si128(_mm_cmpeq_epi8(prev, _mm_set1_epi8(static_cast<char>(0xE0))),
                    _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0))));
  const __m128i bad = _mm_or_si128(_mm_xor_si128(must, cont),
                                   _mm_or_si128(overlong, _mm_cmpgt_epi8(left, _mm_setzero_si128())));
  return _mm_movemask_epi8(bad) == 0;
}

// The same in 32 lanes.
QXJ_TARGET_AVX2 __attribute__((noinline)) bool AnyShapeAvx2(const CharsetByteIndex &index,
                                                            __m256i v, __m256i last) {
  const __m256i joined = _mm256_permute2x128_si256(last, v, 0x21);
  const __m256i prev = _mm256_alignr_epi8(v, joined, 15);
  const __m256i prev2 = _mm256_alignr_epi8(v, joined, 14);
  const __m256i prev3 = _mm256_alignr_epi8(v, joined, 13);
  const __m256i must = _mm256_or_si256(
      _mm256_or_si256(
          _mm256_cmpeq_epi8(_mm256_max_epu8(prev, _mm256_set1_epi8(static_cast<char>(0xC0))), prev),
          _mm256_cmpeq_epi8(_mm256_max_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0))), prev2)),
      _mm256_cmpeq_epi8(_mm256_max_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0))), prev3));
  const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), v);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i left = _mm256_and_si256(
      _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load16(index.lead_high.data())),
                          _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
      _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load16(index.lead_low.data())),
                          _mm256_and_si256(v, nibble)));
  const __m256i overlong =
      _mm256_and_si256(_mm256_cmpeq_epi8(prev, _mm256_set1_epi8(static_cast<char>(0xE0))),
                       _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xA0)), v));
  const __m256i bad = _mm256_or_si256(
      _mm256_xor_si256(must, cont),
      _mm256_or_si256(overlong, _mm256_cmpgt_epi8(left, _mm256_setzero_si256())));
  return _mm256_testz_si256(bad, bad) != 0;
}

QXJ_TARGET_SSSE3 int32_t Ssse3(const CharsetByteIndex &index, const unsigned char *in,
                               int32_t n, unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const __m128i lead_bits = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
  unsigned char *o = out;
  int64_t i = 0;
  __m128i last = _mm_setzero_si128();  // the block before, or zeros after plain steps
  int64_t cut = 0;                     // CutAtEnd of the block before, or 0
  bool cheap = true;                   // CheapStart of the block before
  while (n - i >= 16) {
    const __m128i v = Load16(in + i);
    if ((_mm_movemask_epi8(v) | cut) == 0) {
      Store16(o, v);
      o += 16;
      i += 16;
      last = v;
      continue;
    }
    const __m128i prev = _mm_alignr_epi8(v, last, 15);
    const __m128i after_c2c3 = _mm_cmpeq_epi8(_mm_and_si128(prev, lead_bits), c2);
    // 0x80..0xBF are the signed bytes below -64.
    const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)));
    // After C3 a continuation stands for 0x40 more.
    const __m128i bytes = _mm_or_si128(
        v, _mm_and_si128(_mm_cmpeq_epi8(prev, _mm_set1_epi8(static_cast<char>(0xC3))),
                         _mm_set1_epi8(0x40)));
    // U+0080..U+009F: C2 then 0x80..0x9F, the signed bytes below -96.
    __m128i c1 = _mm_setzero_si128();
    if (drop_c1) {
      c1 = _mm_and_si128(_mm_cmpeq_epi8(prev, c2),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0))));
    }
    if (cheap) {
      const __m128i c2c3 = _mm_cmpeq_epi8(_mm_and_si128(v, lead_bits), c2);
      const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
      // Every byte above 0x7F a lead or a continuation, and continuations exactly
      // after leads.
      const __m128i bad = _mm_or_si128(_mm_xor_si128(after_c2c3, cont),
                                       _mm_andnot_si128(_mm_or_si128(c2c3, cont), high));
      if (_mm_movemask_epi8(bad) == 0) {
        o = StorePacked16(bytes, ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(c2c3, c1))) & 0xFFFF, o);
        cut = (in[i + 15] & 0xFE) == 0xC2 ? 1 : 0;
        last = v;
        i += 16;
        continue;
      }
    }
    if (!AnyShapeSsse3(index, v, last)) {
      i = Steps(table, in, i - cut, i + 16, n, &o);
      last = _mm_setzero_si128();
      cut = 0;
      cheap = true;
      continue;
    }
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(c1, _mm_and_si128(after_c2c3, cont)),
                                      _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)));
    o = StorePacked16(bytes, static_cast<unsigned>(_mm_movemask_epi8(kept)), o);
    cut = CutAtEnd(in + i + 16);
    cheap = CheapStart(in + i + 16, cut);
    last = v;
    i += 16;
  }
  Steps(table, in, i - cut, n, n, &o);
  return static_cast<int32_t>(o - out);
}

// Stores the lanes of v whose bit is set in `keep`, in order, at p and returns the
// position after them. Up to 32 bytes from p are written.
QXJ_TARGET_AVX2 inline unsigned char *StorePacked32(__m256i v, uint32_t keep, unsigned char *p) {
  const unsigned k0 = keep & 0xFF, k1 = (keep >> 8) & 0xFF, k2 = (keep >> 16) & 0xFF,
                 k3 = keep >> 24;
  // The shuffle stays within each 16-lane half, which is all the pack needs, as its
  // controls move lanes within groups of eight.
  const uint64_t high_half = 0x0808080808080808ull;
  const __m256i control = _mm256_setr_epi64x(
      static_cast<long long>(kPackControls.shuffle[k0]),
      static_cast<long long>(kPackControls.shuffle[k1] + high_half),
      static_cast<long long>(kPackControls.shuffle[k2]),
      static_cast<long long>(kPackControls.shuffle[k3] + high_half));
  const __m256i packed = _mm256_shuffle_epi8(v, control);
  const __m128i low = _mm256_castsi256_si128(packed);
  const __m128i upper = _mm256_extracti128_si256(packed, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), low);
  p += kPackControls.count[k0];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_unpackhi_epi64(low, low));
  p += kPackControls.count[k1];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), upper);
  p += kPackControls.count[k2];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_unpackhi_epi64(upper, upper));
  return p + kPackControls.count[k3];
}

// The SSSE3 loop in 32 lanes.
QXJ_TARGET_AVX2 int32_t Avx2(const CharsetByteIndex &index, const unsigned char *in,
                             int32_t n, unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const __m256i lead_bits = _mm256_set1_epi8(static_cast<char>(0xFE));
  const __m256i c2 = _mm256_set1_epi8(static_cast<char>(0xC2));
  const __m256i below_c0 = _mm256_set1_epi8(static_cast<char>(0xC0));
  const __m256i below_a0 = _mm256_set1_epi8(static_cast<char>(0xA0));
  const __m256i after_c3 = _mm256_set1_epi8(static_cast<char>(0xC3));
  unsigned char *o = out;
  int64_t i = 0;
  __m256i last = _mm256_setzero_si256();
  int64_t cut = 0;
  bool cheap = true;
  while (n - i >= 32) {
    const __m256i v = Load32(in + i);
    if ((static_cast<uint32_t>(_mm256_movemask_epi8(v)) | cut) == 0) {
      Store32(o, v);
      o += 32;
      i += 32;
      last = v;
      continue;
    }
    // Lanes 0..15 of `joined` are the block before's 16..31, lanes 16..31 this one's
    // 0..15: the lanes before each of this block's, across the halves.
    const __m256i prev = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(last, v, 0x21), 15);
    const __m256i after_c2c3 = _mm256_cmpeq_epi8(_mm256_and_si256(prev, lead_bits), c2);
    const __m256i cont = _mm256_cmpgt_epi8(below_c0, v);
    const __m256i bytes =
        _mm256_or_si256(v, _mm256_and_si256(_mm256_cmpeq_epi8(prev, after_c3), _mm256_set1_epi8(0x40)));
    __m256i c1 = _mm256_setzero_si256();
    if (drop_c1) c1 = _mm256_and_si256(_mm256_cmpeq_epi8(prev, c2), _mm256_cmpgt_epi8(below_a0, v));
    if (cheap) {
      const __m256i c2c3 = _mm256_cmpeq_epi8(_mm256_and_si256(v, lead_bits), c2);
      const __m256i high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
      const __m256i bad = _mm256_or_si256(_mm256_xor_si256(after_c2c3, cont),
                                          _mm256_andnot_si256(_mm256_or_si256(c2c3, cont), high));
      if (_mm256_testz_si256(bad, bad)) {
        o = StorePacked32(bytes, ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(c2c3, c1))), o);
        cut = (in[i + 31] & 0xFE) == 0xC2 ? 1 : 0;
        last = v;
        i += 32;
        continue;
      }
    }
    if (!AnyShapeAvx2(index, v, last)) {
      i = Steps(table, in, i - cut, i + 32, n, &o);
      last = _mm256_setzero_si256();
      cut = 0;
      cheap = true;
      continue;
    }
    const __m256i kept = _mm256_or_si256(_mm256_andnot_si256(c1, _mm256_and_si256(after_c2c3, cont)),
                                         _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-1)));
    o = StorePacked32(bytes, static_cast<uint32_t>(_mm256_movemask_epi8(kept)), o);
    cut = CutAtEnd(in + i + 32);
    cheap = CheapStart(in + i + 32, cut);
    last = v;
    i += 32;
  }
  Steps(table, in, i - cut, n, n, &o);
  return static_cast<int32_t>(o - out);
}
#endif

#if defined(QXJ_SIMD_NEON)
// The SSSE3 block, with table lookups for the nibble classes and the pack.
int32_t Neon(const CharsetByteIndex &index, const unsigned char *in, int32_t n,
             unsigned char *out) {
  const uint8_t *table = index.bytes.data();
  const bool drop_c1 = index.latin1_shape == CharsetByteIndex::kC1Dropped;
  const uint8x16_t lead_bits = vdupq_n_u8(0xFE);
  const uint8x16_t c2 = vdupq_n_u8(0xC2);
  const uint8x16_t lead_high = Load16(index.lead_high.data());
  const uint8x16_t lead_low = Load16(index.lead_low.data());
  unsigned char *o = out;
  int64_t i = 0;
  uint8x16_t last = vdupq_n_u8(0);
  int64_t cut = 0;
  bool cheap = true;
  while (n - i >= 16) {
    const uint8x16_t v = Load16(in + i);
    if ((vmaxvq_u8(v) < 0x80) & (cut == 0)) {
      Store16(o, v);
      o += 16;
      i += 16;
      last = v;
      continue;
    }
    const uint8x16_t prev = vextq_u8(last, v, 15);
    const uint8x16_t after_c2c3 = vceqq_u8(vandq_u8(prev, lead_bits), c2);
    const uint8x16_t cont = vceqq_u8(vandq_u8(v, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
    const uint8x16_t ascii = vcltq_u8(v, vdupq_n_u8(0x80));
    bool good = false;
    if (cheap) {
      const uint8x16_t c2c3 = vceqq_u8(vandq_u8(v, lead_bits), c2);
      const uint8x16_t bad = vorrq_u8(veorq_u8(after_c2c3, cont),
                                      vmvnq_u8(vorrq_u8(c2c3, vorrq_u8(cont, ascii))));
      good = !AnyLane(bad);
    }
    if (!good) {
      const uint8x16_t prev2 = vextq_u8(last, v, 14);
      const uint8x16_t prev3 = vextq_u8(last, v, 13);
      const uint8x16_t must = vorrq_u8(vorrq_u8(vcgeq_u8(prev, vdupq_n_u8(0xC0)),
                                                vcgeq_u8(prev2, vdupq_n_u8(0xE0))),
                                       vcgeq_u8(prev3, vdupq_n_u8(0xF0)));
      const uint8x16_t left = vandq_u8(vqtbl1q_u8(lead_high, vshrq_n_u8(v, 4)),
                                       vqtbl1q_u8(lead_low, vandq_u8(v, vdupq_n_u8(0x0F))));
      const uint8x16_t overlong = vandq_u8(vceqq_u8(prev, vdupq_n_u8(0xE0)),
                                           vcltq_u8(v, vdupq_n_u8(0xA0)));
      const uint8x16_t bad = vorrq_u8(veorq_u8(must, cont), vorrq_u8(overlong, left));
      if (AnyLane(bad)) {
        i = Steps(table, in, i - cut, i + 16, n, &o);
        last = vdupq_n_u8(0);
        cut = 0;
        cheap = true;
        continue;
      }
    }
    const uint8x16_t bytes =
        vorrq_u8(v, vandq_u8(vceqq_u8(prev, vdupq_n_u8(0xC3)), vdupq_n_u8(0x40)));
    uint8x16_t kept = vandq_u8(after_c2c3, cont);
    if (drop_c1) {
      kept = vbicq_u8(kept, vandq_u8(vceqq_u8(prev, c2), vcltq_u8(v, vdupq_n_u8(0xA0))));
    }
    o = StorePacked16(bytes, MoveMask16(vorrq_u8(kept, ascii)), o);
    if (good) {
      // Only C2 and C3 lead here.
      cut = (in[i + 15] & 0xFE) == 0xC2 ? 1 : 0;
      cheap = true;
    } else {
      cut = CutAtEnd(in + i + 16);
      cheap = CheapStart(in + i + 16, cut);
    }
    last = v;
    i += 16;
  }
  Steps(table, in, i - cut, n, n, &o);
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
