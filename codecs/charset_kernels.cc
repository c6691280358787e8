// The plain loop copies one table entry per byte. The SSE2 and NEON loops test sixteen
// bytes for a set top bit; an all-ASCII block is stored as it is, and any other block
// is stored as well, for its ASCII prefix, before the table takes over from the first
// byte that is not ASCII to the end of the block.
#include "codecs/charset_kernels.h"

#include <bit>
#include <cstring>

#include "simd/simd.h"

namespace qxj {
namespace {

// Bytes in[i..end) through the table, written from out; returns the new end of output.
inline unsigned char *Through(const CharsetUtf8Table &table, const unsigned char *in,
                              int64_t i, int64_t end, unsigned char *out) {
  for (; i < end; ++i) {
    const Utf8Sequence &s = table.sequences[in[i]];
    std::memcpy(out, &s, 4);
    out += s.length;
  }
  return out;
}

int64_t Plain(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
              unsigned char *out) {
  return Through(table, in, 0, n, out) - out;
}

#if defined(QXJ_SIMD_X86)
int64_t Sse2(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
             unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  // Sixteen bytes of output space are always there: each input byte has at least one
  // in the bound, and the bound keeps three more.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(in + i);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    Store16(o, v);
    if (mask == 0) {
      o += 16;
      continue;
    }
    const int ascii = std::countr_zero(mask);
    o = Through(table, in, i + ascii, i + 16, o + ascii);
  }
  return Through(table, in, i, n, o) - out;
}
#endif

#if defined(QXJ_SIMD_NEON)
int64_t Neon(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
             unsigned char *out) {
  unsigned char *o = out;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t v = vld1q_u8(in + i);
    vst1q_u8(o, v);
    if (vmaxvq_u8(v) < 0x80) {
      o += 16;
      continue;
    }
    // The ASCII prefix: the first lane with its top bit set.
    int ascii = 0;
    while (in[i + ascii] < 0x80) ++ascii;
    o = Through(table, in, i + ascii, i + 16, o + ascii);
  }
  return Through(table, in, i, n, o) - out;
}
#endif

}  // namespace

int64_t CharsetToUtf8With(SimdLevel level, const CharsetUtf8Table &table,
                          const unsigned char *in, int32_t n, unsigned char *out) {
#if defined(QXJ_SIMD_X86)
  if (level != SimdLevel::kPlain) return Sse2(table, in, n, out);
#elif defined(QXJ_SIMD_NEON)
  if (level != SimdLevel::kPlain) return Neon(table, in, n, out);
#endif
  (void)level;
  return Plain(table, in, n, out);
}

int64_t CharsetToUtf8(const CharsetUtf8Table &table, const unsigned char *in, int32_t n,
                      unsigned char *out) {
  return CharsetToUtf8With(BestSimdLevel(), table, in, n, out);
}

}  // namespace qxj
