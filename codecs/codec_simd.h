// What the codec kernels share: the instruction sets they are written for, the best one
// this processor has, and the small pieces every left-packing kernel uses. The plugin
// is built for any x86-64 processor, so SSE2 is always there while SSSE3 and AVX2 are
// found at run time; the choice is made once, on first use, and is safe from any
// thread. Elsewhere only the plain loops exist. Each kernel takes a level the
// processor must support (CodecSimdSupported) and falls back to the nearest lower one
// it implements.
#ifndef QXJ_CODECS_CODEC_SIMD_H_
#define QXJ_CODECS_CODEC_SIMD_H_

#include <array>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QXJ_CODEC_X86 1
#endif

namespace qxj {

enum class CodecSimd { kPlain, kSse2, kSsse3, kAvx2 };

inline constexpr CodecSimd kAllCodecSimd[] = {CodecSimd::kPlain, CodecSimd::kSse2,
                                              CodecSimd::kSsse3, CodecSimd::kAvx2};

inline const char *CodecSimdName(CodecSimd level) {
  switch (level) {
    case CodecSimd::kPlain: return "plain";
    case CodecSimd::kSse2: return "sse2";
    case CodecSimd::kSsse3: return "ssse3";
    case CodecSimd::kAvx2: return "avx2";
  }
  return "?";
}

inline bool CodecSimdSupported(CodecSimd level) {
#if defined(__x86_64__) && defined(__GNUC__)
  switch (level) {
    case CodecSimd::kPlain:
    case CodecSimd::kSse2:
      return true;
    case CodecSimd::kSsse3:
      __builtin_cpu_init();
      return __builtin_cpu_supports("ssse3") != 0;
    case CodecSimd::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("ssse3") != 0;
  }
  return false;
#else
  return level == CodecSimd::kPlain;
#endif
}

// A function-local static: set once, thread-safely, on the first call.
inline CodecSimd BestCodecSimd() {
  static const CodecSimd best = CodecSimdSupported(CodecSimd::kAvx2)    ? CodecSimd::kAvx2
                                : CodecSimdSupported(CodecSimd::kSsse3) ? CodecSimd::kSsse3
                                : CodecSimdSupported(CodecSimd::kSse2)  ? CodecSimd::kSse2
                                                                        : CodecSimd::kPlain;
  return best;
}

// For each 8-bit mask of lanes to keep, the byte shuffle that moves the kept lanes of
// eight to the front, in order; the lanes after them are don't-care.
struct PackControls {
  std::array<uint64_t, 256> shuffle;
  std::array<uint8_t, 256> count;
};

constexpr PackControls MakePackControls() {
  PackControls t{};
  for (int m = 0; m < 256; ++m) {
    uint64_t control = 0;
    int k = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if ((m >> lane) & 1) control |= static_cast<uint64_t>(lane) << (8 * k++);
    }
    t.shuffle[m] = control;
    t.count[m] = static_cast<uint8_t>(k);
  }
  return t;
}

inline constexpr PackControls kPackControls = MakePackControls();

// The starts of two-byte escapes among the lanes in `m` (bit j: an escape character at
// lane j; at most 32 lanes), read left to right: a start takes the lane after it, so
// that lane never starts an escape itself (four backslashes are two escapes, "===" one
// and a start). Within each run of escape characters the starts are the first, third,
// ... lane; adding a run's first bit to m clears exactly that run, which tells the runs
// that begin on an even lane from those that begin on an odd one. No branch: for data
// where escape characters often come in pairs.
inline uint64_t TwoByteEscapeStartsOfRuns(uint64_t m) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t run_starts = m & ~(m << 1);
  const uint64_t even_runs = ((m + (run_starts & kEven)) ^ m) & m;
  const uint64_t odd_runs = m & ~even_runs;
  return (even_runs & kEven) | (odd_runs & ~kEven);
}

// The same, quicker where escape characters seldom follow one another.
inline uint64_t TwoByteEscapeStarts(uint64_t m) {
  if ((m & (m << 1)) == 0) return m;
  return TwoByteEscapeStartsOfRuns(m);
}

// The same for three-byte escapes, which take the two lanes after them.
inline uint64_t ThreeByteEscapeStarts(uint64_t m) {
  if ((m & ((m << 1) | (m << 2))) == 0) return m;
  uint64_t starts = 0;
  while (m != 0) {
    const uint64_t b = m & (0 - m);
    starts |= b;
    m &= ~(b | (b << 1) | (b << 2));
  }
  return starts;
}

#if defined(QXJ_CODEC_X86)
// Stores the lanes of v whose bit is set in the low 16 bits of `keep`, in order, at p
// and returns the position after them. Up to 16 bytes from p are written.
__attribute__((target("ssse3"))) inline unsigned char *StorePacked16(__m128i v,
                                                                      unsigned keep,
                                                                      unsigned char *p) {
  const unsigned lo = keep & 0xFF;
  const unsigned hi = (keep >> 8) & 0xFF;
  const __m128i control =
      _mm_set_epi64x(static_cast<long long>(kPackControls.shuffle[hi] + 0x0808080808080808ull),
                     static_cast<long long>(kPackControls.shuffle[lo]));
  const __m128i packed = _mm_shuffle_epi8(v, control);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
  p += kPackControls.count[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_unpackhi_epi64(packed, packed));
  return p + kPackControls.count[hi];
}
#endif

// For each 4-bit mask of escaped bytes in a group of four, the shuffle that writes the
// group from a vector holding its four bytes (lanes 0-3), their high digits (4-7),
// their low digits (8-11) and the escape character ("%" or "=", lane 12), and the
// length of what it writes. Shared by the URL and quoted-printable encoders.
struct EscapeGroupControls {
  std::array<std::array<unsigned char, 16>, 16> shuffle;
  std::array<unsigned char, 16> length;
};

constexpr EscapeGroupControls MakeEscapeGroupControls() {
  EscapeGroupControls t{};
  for (int m = 0; m < 16; ++m) {
    std::array<unsigned char, 16> c{};
    for (auto &lane : c) lane = 0x80;
    int k = 0;
    for (int j = 0; j < 4; ++j) {
      if ((m >> j) & 1) {
        c[k++] = 12;
        c[k++] = static_cast<unsigned char>(4 + j);
        c[k++] = static_cast<unsigned char>(8 + j);
      } else {
        c[k++] = static_cast<unsigned char>(j);
      }
    }
    t.shuffle[m] = c;
    t.length[m] = static_cast<unsigned char>(k);
  }
  return t;
}

alignas(16) inline constexpr EscapeGroupControls kEscapeGroupControls =
    MakeEscapeGroupControls();

#if defined(QXJ_CODEC_X86)
// Writes the first `groups` groups of four lanes of a block: lane j of `kept` as it is,
// or, where bit j of `escapes` is set, `escape` and the two upper-case hexadecimal
// digits of lane j of `v`. Returns the position after what it wrote; up to 12 bytes
// past that may be stored.
__attribute__((target("ssse3"))) inline unsigned char *StoreEscapedGroups16(
    __m128i kept, __m128i v, char escape, unsigned escapes, int groups, unsigned char *p) {
  const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A',
                                       'B', 'C', 'D', 'E', 'F');
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
  const __m128i marks = _mm_set1_epi8(escape);
  const __m128i a = _mm_unpacklo_epi32(kept, high);
  const __m128i b = _mm_unpacklo_epi32(low, marks);
  const __m128i c = _mm_unpackhi_epi32(kept, high);
  const __m128i d = _mm_unpackhi_epi32(low, marks);
  const __m128i group[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                            _mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)};
  for (int g = 0; g < groups; ++g) {
    const unsigned m = (escapes >> (4 * g)) & 15;
    const __m128i control =
        _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeGroupControls.shuffle[m].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_shuffle_epi8(group[g], control));
    p += kEscapeGroupControls.length[m];
  }
  return p;
}
#endif

}  // namespace qxj

#endif  // QXJ_CODECS_CODEC_SIMD_H_
