// MySQL unescape: where the processor allows it, the runs between backslashes are
// copied sixteen bytes at a time; the byte after a backslash is looked up in a
// 256-entry table.
#include "codecs/mysql_unescape.h"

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

int32_t Unescape(const unsigned char *in, int32_t n, unsigned char *out) {
  unsigned char *p = out;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time. The runs between backslashes are stored as whole blocks
  // from a load at their start; an escape that reaches into the next block makes that
  // block start one byte later (skip). The output never runs ahead of the input, and
  // 32 input bytes must remain, so that every load, store and escaped byte stays
  // inside.
  const __m128i backslash = _mm_set1_epi8('\\');
  auto store_run = [&](int32_t at, unsigned char *to) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at)));
  };
  int skip = 0;
  for (; i + 32 <= n; i += 16) {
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
  i += skip;
#endif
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

}  // namespace

extern "C" {

REALstring DecodingFromMySQL(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbData view(s);
  const int32_t n = view.length();
  if (view.data() == nullptr || n <= 0) return nullptr;
  qxj::ScratchBuffer out(n);
  if (!out.ok()) return nullptr;
  const int32_t m = Unescape(view.data(), n, out.data());
  return qxj::BuildHostString(out.data(), m, kEncodingRawBytes);
}

}  // extern "C"
