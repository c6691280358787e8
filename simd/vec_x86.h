// The vector type on x86, for one level: 16 lanes of SSE2 or SSSE3 registers, or 32
// lanes of AVX2 ones (simd/vec.h lists the operations). Most operations are the same
// instruction at both widths; the 256-bit forms of unpacking and packing work within
// 128-bit halves, so those put the halves back in lane order.
#ifndef QXJ_SIMD_VEC_X86_H_
#define QXJ_SIMD_VEC_X86_H_

#include <immintrin.h>

#include <cstdint>

#include "simd/pack_controls.h"

#if defined(QXJ_VEC_X86_256)
#define QXJ_VEC_OP(op) _mm256_##op
#define QXJ_VEC_SI(op) _mm256_##op##_si256
#else
#define QXJ_VEC_OP(op) _mm_##op
#define QXJ_VEC_SI(op) _mm_##op##_si128
#endif

namespace qxj {
namespace QXJ_VEC_NS {

#if defined(QXJ_VEC_X86_256)
using Reg = __m256i;
inline constexpr int kBytes = 32;
#else
using Reg = __m128i;
inline constexpr int kBytes = 16;
#endif
inline constexpr int kHalves = kBytes / 16;
#if defined(QXJ_VEC_X86_256) || defined(QXJ_VEC_FOR_SSSE3)
inline constexpr bool kHasLookup16 = true;
#else
inline constexpr bool kHasLookup16 = false;
#endif

struct Bytes { Reg r; };
struct Units { Reg r; };
struct Mask8 { Reg r; };
struct Mask16 { Reg r; };
struct Table16 { Reg r; };  // 16 bytes, in each 128-bit half

inline Bytes LoadBytes(const unsigned char *p) {
  return {QXJ_VEC_SI(loadu)(reinterpret_cast<const Reg *>(p))};
}
inline void StoreBytes(unsigned char *p, Bytes v) {
  QXJ_VEC_SI(storeu)(reinterpret_cast<Reg *>(p), v.r);
}
inline Units LoadUnits(const uint16_t *p) {
  return {QXJ_VEC_SI(loadu)(reinterpret_cast<const Reg *>(p))};
}
inline void StoreUnits(uint16_t *p, Units v) {
  QXJ_VEC_SI(storeu)(reinterpret_cast<Reg *>(p), v.r);
}

inline Bytes SplatBytes(unsigned char c) { return {QXJ_VEC_OP(set1_epi8)(static_cast<char>(c))}; }
inline Units SplatUnits(uint16_t u) { return {QXJ_VEC_OP(set1_epi16)(static_cast<short>(u))}; }

inline Mask8 Eq(Bytes a, Bytes b) { return {QXJ_VEC_OP(cmpeq_epi8)(a.r, b.r)}; }
inline Mask16 Eq(Units a, Units b) { return {QXJ_VEC_OP(cmpeq_epi16)(a.r, b.r)}; }
// Unsigned a < limit as min(a, limit - 1) == a, a >= floor as max(a, floor) == a; for units, as a signed comparison with
// both sides moved by 0x8000 (SSE2 has no unsigned 16-bit minimum).
inline Mask8 Below(Bytes a, unsigned char limit) {
  return Eq(Bytes{QXJ_VEC_OP(min_epu8)(a.r, SplatBytes(static_cast<unsigned char>(limit - 1)).r)}, a);
}
inline Mask8 AtLeast(Bytes a, unsigned char floor) {
  return Eq(Bytes{QXJ_VEC_OP(max_epu8)(a.r, SplatBytes(floor).r)}, a);
}
inline Mask8 BelowSigned(Bytes a, signed char limit) {
  return {QXJ_VEC_OP(cmpgt_epi8)(QXJ_VEC_OP(set1_epi8)(limit), a.r)};
}
inline Mask8 AboveSigned(Bytes a, signed char limit) {
  return {QXJ_VEC_OP(cmpgt_epi8)(a.r, QXJ_VEC_OP(set1_epi8)(limit))};
}
inline Mask8 NoLanes() { return {QXJ_VEC_SI(setzero)()}; }
inline Mask16 Below(Units a, uint16_t limit) {
  const Reg bias = SplatUnits(0x8000).r;
  return {QXJ_VEC_OP(cmpgt_epi16)(QXJ_VEC_SI(xor)(SplatUnits(limit).r, bias),
                                  QXJ_VEC_SI(xor)(a.r, bias))};
}

template <class V>
inline V And(V a, V b) { return {QXJ_VEC_SI(and)(a.r, b.r)}; }
template <class V>
inline V Or(V a, V b) { return {QXJ_VEC_SI(or)(a.r, b.r)}; }
template <class V>
inline V Xor(V a, V b) { return {QXJ_VEC_SI(xor)(a.r, b.r)}; }
template <class V>
inline V AndNot(V a, V b) { return {QXJ_VEC_SI(andnot)(b.r, a.r)}; }

inline Bytes Add(Bytes a, Bytes b) { return {QXJ_VEC_OP(add_epi8)(a.r, b.r)}; }
inline Bytes Sub(Bytes a, Bytes b) { return {QXJ_VEC_OP(sub_epi8)(a.r, b.r)}; }
inline Bytes SubSaturate(Bytes a, Bytes b) { return {QXJ_VEC_OP(subs_epu8)(a.r, b.r)}; }
template <int k>
inline Bytes ShiftRight(Bytes a) {
  return And(Bytes{QXJ_VEC_OP(srli_epi16)(a.r, k)}, SplatBytes(0xFF >> k));
}
inline Bytes ShiftRight4(Bytes a) { return ShiftRight<4>(a); }
template <int k>
inline Units ShiftRight(Units a) { return {QXJ_VEC_OP(srli_epi16)(a.r, k)}; }
template <int k>
inline Units ShiftLeft(Units a) { return {QXJ_VEC_OP(slli_epi16)(a.r, k)}; }
inline Units AsUnits(Bytes v) { return {v.r}; }
inline Bytes AsBytes(Units v) { return {v.r}; }
inline Mask8 AsBytes(Mask16 m) { return {m.r}; }
inline Bytes Keep(Mask8 m, Bytes v) { return {QXJ_VEC_SI(and)(m.r, v.r)}; }
inline Bytes Drop(Mask8 m, Bytes v) { return {QXJ_VEC_SI(andnot)(m.r, v.r)}; }
#if defined(QXJ_VEC_X86_256)
// The blend written as a comparison in signed char: GCC 12 rewrites _mm256_blendv_epi8
// into one in plain char, which under -funsigned-char never sees a set top bit. Both
// compilers emit the one blend instruction for this.
inline Bytes Select(Mask8 m, Bytes yes, Bytes no) {
  typedef signed char Bytes32 __attribute__((vector_size(32)));
  return {(__m256i)((Bytes32)m.r < Bytes32{} ? (Bytes32)yes.r : (Bytes32)no.r)};
}
#else
inline Bytes Select(Mask8 m, Bytes yes, Bytes no) {
  return {_mm_or_si128(_mm_and_si128(m.r, yes.r), _mm_andnot_si128(m.r, no.r))};
}
#endif

inline int CountBits(uint32_t m) {
  return kPackControls.count[m & 0xFF] + kPackControls.count[(m >> 8) & 0xFF] +
         kPackControls.count[(m >> 16) & 0xFF] + kPackControls.count[m >> 24];
}
// Unpacking works within halves at both widths, which is what the quads need.
inline void TransposeQuads(Bytes &a, Bytes &b, Bytes &c, Bytes &d) {
  const Reg ab_low = QXJ_VEC_OP(unpacklo_epi32)(a.r, b.r);
  const Reg cd_low = QXJ_VEC_OP(unpacklo_epi32)(c.r, d.r);
  const Reg ab_high = QXJ_VEC_OP(unpackhi_epi32)(a.r, b.r);
  const Reg cd_high = QXJ_VEC_OP(unpackhi_epi32)(c.r, d.r);
  a.r = QXJ_VEC_OP(unpacklo_epi64)(ab_low, cd_low);
  b.r = QXJ_VEC_OP(unpackhi_epi64)(ab_low, cd_low);
  c.r = QXJ_VEC_OP(unpacklo_epi64)(ab_high, cd_high);
  d.r = QXJ_VEC_OP(unpackhi_epi64)(ab_high, cd_high);
}

inline uint32_t Bits(Mask8 m) { return static_cast<uint32_t>(QXJ_VEC_OP(movemask_epi8)(m.r)); }
inline uint32_t Bits(Mask16 m) {
  // Saturating packs keep each lane's all-ones or zero as one byte.
  const uint32_t b = static_cast<uint32_t>(
      QXJ_VEC_OP(movemask_epi8)(QXJ_VEC_OP(packs_epi16)(m.r, QXJ_VEC_SI(setzero)())));
#if defined(QXJ_VEC_X86_256)
  return (b & 0xFFu) | ((b >> 8) & 0xFF00u);
#else
  return b;
#endif
}
template <class M>
inline bool Any(M m) { return QXJ_VEC_OP(movemask_epi8)(m.r) != 0; }
inline bool AnyHighBit(Bytes v) { return QXJ_VEC_OP(movemask_epi8)(v.r) != 0; }
template <class M>
inline bool All(M m) {
  return static_cast<uint32_t>(QXJ_VEC_OP(movemask_epi8)(m.r)) == (kBytes == 32 ? ~0u : 0xFFFFu);
}
#if defined(QXJ_VEC_X86_256)
inline bool AnySet(Units v) { return !_mm256_testz_si256(v.r, v.r); }
#else
inline bool AnySet(Units v) { return !All(Mask16{_mm_cmpeq_epi8(v.r, _mm_setzero_si128())}); }
#endif
// A unit mask's lanes are all-ones or zero in both bytes, so the byte blend serves.
inline Units Select(Mask16 m, Units yes, Units no) {
  return AsUnits(Select(Mask8{m.r}, AsBytes(yes), AsBytes(no)));
}
template <int k>
inline Bytes ShiftLeft(Bytes a) {
  return And(Bytes{QXJ_VEC_OP(slli_epi16)(a.r, k)}, SplatBytes(static_cast<unsigned char>(0xFF << k)));
}
// Before a call into a level of 16 lanes: SSE code after 256-bit work runs slowly until
// the upper halves are cleared, and the compiler does not always clear them.
#if defined(QXJ_VEC_X86_256)
inline void EndWideCode() { _mm256_zeroupper(); }
#else
inline void EndWideCode() {}
#endif

#if defined(QXJ_VEC_X86_256)
inline Units WidenLow(Bytes v) { return {_mm256_cvtepu8_epi16(_mm256_castsi256_si128(v.r))}; }
inline Units WidenHigh(Bytes v) { return {_mm256_cvtepu8_epi16(_mm256_extracti128_si256(v.r, 1))}; }
inline Bytes NarrowUnits(Units a, Units b) {
  return {_mm256_permute4x64_epi64(_mm256_packus_epi16(a.r, b.r), 0xD8)};
}
inline Mask8 NarrowMasks(Mask16 a, Mask16 b) {
  return {_mm256_permute4x64_epi64(_mm256_packs_epi16(a.r, b.r), 0xD8)};
}
inline void StoreLowBytes(unsigned char *p, Units v) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v.r, v.r), 0xD8);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(packed));
}
inline Bytes ZipLow(Bytes a, Bytes b) {
  return {_mm256_permute2x128_si256(_mm256_unpacklo_epi8(a.r, b.r), _mm256_unpackhi_epi8(a.r, b.r), 0x20)};
}
inline Bytes ZipHigh(Bytes a, Bytes b) {
  return {_mm256_permute2x128_si256(_mm256_unpacklo_epi8(a.r, b.r), _mm256_unpackhi_epi8(a.r, b.r), 0x31)};
}
inline Units ZipLow(Units a, Units b) {
  return {_mm256_permute2x128_si256(_mm256_unpacklo_epi16(a.r, b.r), _mm256_unpackhi_epi16(a.r, b.r), 0x20)};
}
inline Units ZipHigh(Units a, Units b) {
  return {_mm256_permute2x128_si256(_mm256_unpacklo_epi16(a.r, b.r), _mm256_unpackhi_epi16(a.r, b.r), 0x31)};
}
// Lanes k..31 of last:v, across the halves: `joined` holds last's upper half and v's lower.
template <int k>
inline Bytes Prev(Bytes v, Bytes last) {
  return {_mm256_alignr_epi8(v.r, _mm256_permute2x128_si256(last.r, v.r, 0x21), 16 - k)};
}
// The shuffle stays within each 16-lane half, which is all the pack needs, as its
// controls move lanes within groups of eight.
inline unsigned char *StorePacked(Bytes v, uint32_t keep, unsigned char *p) {
  const unsigned k0 = keep & 0xFF, k1 = (keep >> 8) & 0xFF, k2 = (keep >> 16) & 0xFF,
                 k3 = keep >> 24;
  const uint64_t high_half = 0x0808080808080808ull;
  const __m256i control = _mm256_setr_epi64x(
      static_cast<long long>(kPackControls.shuffle[k0]),
      static_cast<long long>(kPackControls.shuffle[k1] + high_half),
      static_cast<long long>(kPackControls.shuffle[k2]),
      static_cast<long long>(kPackControls.shuffle[k3] + high_half));
  const __m256i packed = _mm256_shuffle_epi8(v.r, control);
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
inline Table16 LoadTable16(const unsigned char *table) {
  return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table)))};
}
inline Bytes Lookup16(Table16 t, Bytes i) { return {_mm256_shuffle_epi8(t.r, i.r)}; }
inline Bytes Shuffle(Bytes v, Bytes control) { return {_mm256_shuffle_epi8(v.r, control.r)}; }
inline Bytes LoadHalves(const unsigned char *p, const unsigned char *q) {
  return {_mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), 1)};
}
inline void StoreHalf(unsigned char *p, Bytes v, int h) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                   h == 0 ? _mm256_castsi256_si128(v.r) : _mm256_extracti128_si256(v.r, 1));
}
#else
inline Bytes LoadHalves(const unsigned char *p, const unsigned char *) { return LoadBytes(p); }
inline void StoreHalf(unsigned char *p, Bytes v, int) { StoreBytes(p, v); }
inline Units WidenLow(Bytes v) { return {_mm_unpacklo_epi8(v.r, _mm_setzero_si128())}; }
inline Units WidenHigh(Bytes v) { return {_mm_unpackhi_epi8(v.r, _mm_setzero_si128())}; }
inline Bytes NarrowUnits(Units a, Units b) { return {_mm_packus_epi16(a.r, b.r)}; }
inline Mask8 NarrowMasks(Mask16 a, Mask16 b) { return {_mm_packs_epi16(a.r, b.r)}; }
inline void StoreLowBytes(unsigned char *p, Units v) {
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(v.r, v.r));
}
inline Bytes ZipLow(Bytes a, Bytes b) { return {_mm_unpacklo_epi8(a.r, b.r)}; }
inline Bytes ZipHigh(Bytes a, Bytes b) { return {_mm_unpackhi_epi8(a.r, b.r)}; }
inline Units ZipLow(Units a, Units b) { return {_mm_unpacklo_epi16(a.r, b.r)}; }
inline Units ZipHigh(Units a, Units b) { return {_mm_unpackhi_epi16(a.r, b.r)}; }
#if defined(QXJ_VEC_FOR_SSSE3)
template <int k>
inline Bytes Prev(Bytes v, Bytes last) { return {_mm_alignr_epi8(v.r, last.r, 16 - k)}; }
inline unsigned char *StorePacked(Bytes v, uint32_t keep, unsigned char *p) {
  const unsigned lo = keep & 0xFF;
  const unsigned hi = (keep >> 8) & 0xFF;
  const __m128i control =
      _mm_set_epi64x(static_cast<long long>(kPackControls.shuffle[hi] + 0x0808080808080808ull),
                     static_cast<long long>(kPackControls.shuffle[lo]));
  const __m128i packed = _mm_shuffle_epi8(v.r, control);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
  p += kPackControls.count[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_unpackhi_epi64(packed, packed));
  return p + kPackControls.count[hi];
}
inline Table16 LoadTable16(const unsigned char *table) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i *>(table))};
}
inline Bytes Lookup16(Table16 t, Bytes i) { return {_mm_shuffle_epi8(t.r, i.r)}; }
inline Bytes Shuffle(Bytes v, Bytes control) { return {_mm_shuffle_epi8(v.r, control.r)}; }
// Every third byte of 48 gathered from the three blocks of 16 into one vector: one
// shuffle per block and vector, 0x80 clearing the lanes another block fills.
struct TripleControls {
  alignas(16) unsigned char gather[3][3][16];  // [vector][block][lane]
};
constexpr TripleControls MakeTripleControls() {
  TripleControls t{};
  for (int w = 0; w < 3; ++w) {
    for (int q = 0; q < 3; ++q) {
      for (int k = 0; k < 16; ++k) {
        const int g = 3 * k + w;
        t.gather[w][q][k] = static_cast<unsigned char>(g / 16 == q ? g % 16 : 0x80);
      }
    }
  }
  return t;
}
inline constexpr TripleControls kTripleControls = MakeTripleControls();
// Each control names lanes of one block only, so the three shuffles are or-ed.
inline __m128i TripleShuffles(__m128i a, __m128i b, __m128i c, const unsigned char (*controls)[16]) {
  const auto shuffle = [&](__m128i v, int q) {
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(controls[q])));
  };
  return _mm_or_si128(_mm_or_si128(shuffle(a, 0), shuffle(b, 1)), shuffle(c, 2));
}
inline void LoadTriples(const unsigned char *p, Bytes &a, Bytes &b, Bytes &c) {
  const __m128i x = LoadBytes(p).r, y = LoadBytes(p + 16).r, z = LoadBytes(p + 32).r;
  a.r = TripleShuffles(x, y, z, kTripleControls.gather[0]);
  b.r = TripleShuffles(x, y, z, kTripleControls.gather[1]);
  c.r = TripleShuffles(x, y, z, kTripleControls.gather[2]);
}
// The byte controls doubled: unit lane j moves as its bytes 2j and 2j + 1.
inline uint16_t *StorePackedUnits(Units v, uint32_t keep, uint16_t *p) {
  const __m128i c = _mm_set_epi64x(0, static_cast<long long>(kPackControls.shuffle[keep]));
  const __m128i twice = _mm_add_epi8(c, c);
  const __m128i control = _mm_unpacklo_epi8(twice, _mm_add_epi8(twice, _mm_set1_epi8(1)));
  StoreUnits(p, {_mm_shuffle_epi8(v.r, control)});
  return p + kPackControls.count[keep];
}
#else
// Declared only, for `if constexpr (kHasLookup16)` branches: SSE2 has no byte shuffle,
// and a call outside such a branch fails to link.
Table16 LoadTable16(const unsigned char *table);
Bytes Lookup16(Table16 t, Bytes i);
Bytes Shuffle(Bytes v, Bytes control);
unsigned char *StorePacked(Bytes v, uint32_t keep, unsigned char *p);
template <int k>
inline Bytes Prev(Bytes v, Bytes last) {
  return {_mm_or_si128(_mm_slli_si128(v.r, k), _mm_srli_si128(last.r, 16 - k))};
}
#endif
#endif
#if !defined(QXJ_VEC_FOR_SSSE3)
// Declared only: the 16-lane steps that use them run at SSSE3 on x86 (AVX2 calls them
// there), and SSE2 has no byte shuffle.
void LoadTriples(const unsigned char *p, Bytes &a, Bytes &b, Bytes &c);
uint16_t *StorePackedUnits(Units v, uint32_t keep, uint16_t *p);
#endif

// Packing keeps the low bytes of the units, or after a shift their high bytes.
inline void LoadPairs(const unsigned char *p, Bytes &even, Bytes &odd) {
  const Units a = AsUnits(LoadBytes(p)), b = AsUnits(LoadBytes(p + kBytes));
  const Units low = SplatUnits(0x00FF);
  even = NarrowUnits(And(a, low), And(b, low));
  odd = NarrowUnits(ShiftRight<8>(a), ShiftRight<8>(b));
}
inline void StorePairs(unsigned char *p, Bytes a, Bytes b) {
  StoreBytes(p, ZipLow(a, b));
  StoreBytes(p + kBytes, ZipHigh(a, b));
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#undef QXJ_VEC_OP
#undef QXJ_VEC_SI

#endif  // QXJ_SIMD_VEC_X86_H_
