// The vector type on ARM64: 16 lanes of Advanced SIMD registers (simd/vec.h lists the
// operations). Unsigned comparisons are native; what x86 has as movemask is made by
// weighting each lane with its bit and adding across each half.
#ifndef QXJ_SIMD_VEC_NEON_H_
#define QXJ_SIMD_VEC_NEON_H_

#include <arm_neon.h>

#include <cstdint>

#include "simd/pack_controls.h"

namespace qxj {
namespace QXJ_VEC_NS {

// Wraps one 128-bit register in small structs and gives each vector operation as an inline
// function over one or a few intrinsics. Data usually goes from a load through comparisons, whose
// masks have lanes of all ones or all zeros, and then either straight into bitwise selection or
// through Bits into an integer with one bit per lane. That integer is what StorePacked and
// StorePackedUnits use to index the tables in kPackControls. The functions keep no state between
// calls, so order matters only where a kernel's stores overlap.
inline constexpr int kBytes = 16;
// With one half, loops over the later halves, as in StoreEscapedGroups, run zero times.
inline constexpr int kHalves = 1;
inline constexpr bool kHasLookup16 = true;

// Separate types around like registers let overloads such as Eq and Bits choose the lane width.
// Mask lanes must be all ones or all zeros: Bits, All and Select depend on it.
struct Bytes { uint8x16_t r; };
struct Units { uint16x8_t r; };
struct Mask8 { uint8x16_t r; };
struct Mask16 { uint16x8_t r; };
struct Table16 { uint8x16_t r; };

inline Bytes LoadBytes(const unsigned char *p) { return {vld1q_u8(p)}; }
inline void StoreBytes(unsigned char *p, Bytes v) { vst1q_u8(p, v.r); }
inline Units LoadUnits(const uint16_t *p) { return {vld1q_u16(p)}; }
inline void StoreUnits(uint16_t *p, Units v) { vst1q_u16(p, v.r); }

inline Bytes SplatBytes(unsigned char c) { return {vdupq_n_u8(c)}; }
inline Units SplatUnits(uint16_t u) { return {vdupq_n_u16(u)}; }

inline Mask8 Eq(Bytes a, Bytes b) { return {vceqq_u8(a.r, b.r)}; }
inline Mask16 Eq(Units a, Units b) { return {vceqq_u16(a.r, b.r)}; }
inline Mask8 Below(Bytes a, unsigned char limit) { return {vcltq_u8(a.r, vdupq_n_u8(limit))}; }
inline Mask8 AtLeast(Bytes a, unsigned char floor) { return {vcgeq_u8(a.r, vdupq_n_u8(floor))}; }
// Bytes 0x80 to 0xFF read as -128 to -1, so a limit of 0 selects exactly the non-ASCII bytes.
inline Mask8 BelowSigned(Bytes a, signed char limit) {
  return {vcltq_s8(vreinterpretq_s8_u8(a.r), vdupq_n_s8(limit))};
}
inline Mask8 AboveSigned(Bytes a, signed char limit) {
  return {vcgtq_s8(vreinterpretq_s8_u8(a.r), vdupq_n_s8(limit))};
}
inline Mask8 NoLanes() { return {vdupq_n_u8(0)}; }
inline Mask16 Below(Units a, uint16_t limit) { return {vcltq_u16(a.r, vdupq_n_u16(limit))}; }

inline Bytes And(Bytes a, Bytes b) { return {vandq_u8(a.r, b.r)}; }
inline Units And(Units a, Units b) { return {vandq_u16(a.r, b.r)}; }
inline Mask8 And(Mask8 a, Mask8 b) { return {vandq_u8(a.r, b.r)}; }
inline Mask16 And(Mask16 a, Mask16 b) { return {vandq_u16(a.r, b.r)}; }
inline Bytes Or(Bytes a, Bytes b) { return {vorrq_u8(a.r, b.r)}; }
inline Units Or(Units a, Units b) { return {vorrq_u16(a.r, b.r)}; }
inline Mask8 Or(Mask8 a, Mask8 b) { return {vorrq_u8(a.r, b.r)}; }
inline Mask16 Or(Mask16 a, Mask16 b) { return {vorrq_u16(a.r, b.r)}; }
inline Bytes Xor(Bytes a, Bytes b) { return {veorq_u8(a.r, b.r)}; }
inline Mask8 Xor(Mask8 a, Mask8 b) { return {veorq_u8(a.r, b.r)}; }
inline Bytes AndNot(Bytes a, Bytes b) { return {vbicq_u8(a.r, b.r)}; }
inline Mask8 AndNot(Mask8 a, Mask8 b) { return {vbicq_u8(a.r, b.r)}; }
inline Mask16 AndNot(Mask16 a, Mask16 b) { return {vbicq_u16(a.r, b.r)}; }

inline Bytes Add(Bytes a, Bytes b) { return {vaddq_u8(a.r, b.r)}; }
inline Bytes Sub(Bytes a, Bytes b) { return {vsubq_u8(a.r, b.r)}; }
inline Bytes SubSaturate(Bytes a, Bytes b) { return {vqsubq_u8(a.r, b.r)}; }
// The shift count is a template parameter because the intrinsic takes it as an immediate.
template <int k>
inline Bytes ShiftRight(Bytes a) { return {vshrq_n_u8(a.r, k)}; }
inline Bytes ShiftRight4(Bytes a) { return ShiftRight<4>(a); }
template <int k>
inline Units ShiftRight(Units a) { return {vshrq_n_u16(a.r, k)}; }
template <int k>
inline Units ShiftLeft(Units a) { return {vshlq_n_u16(a.r, k)}; }
inline Units AsUnits(Bytes v) { return {vreinterpretq_u16_u8(v.r)}; }
inline Bytes AsBytes(Units v) { return {vreinterpretq_u8_u16(v.r)}; }
inline Mask8 AsBytes(Mask16 m) { return {vreinterpretq_u8_u16(m.r)}; }
inline Bytes Keep(Mask8 m, Bytes v) { return {vandq_u8(m.r, v.r)}; }
// The intrinsic complements its second operand, so the value goes first and the mask second.
inline Bytes Drop(Mask8 m, Bytes v) { return {vbicq_u8(v.r, m.r)}; }
// Chooses bit by bit, so a mask lane only partly set would mix bits of both values.
inline Bytes Select(Mask8 m, Bytes yes, Bytes no) { return {vbslq_u8(m.r, yes.r, no.r)}; }

// Each half is summed on its own because its weights add up to at most 255, which just fits the
// 8-bit sum. With lanes 0, 3 and 9 set, the halves give 1 + 8 = 9 and 2, and the result is 0x209.
inline uint32_t Bits(Mask8 m) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t w = vandq_u8(m.r, weights);
  return static_cast<uint32_t>(vaddv_u8(vget_low_u8(w))) |
         (static_cast<uint32_t>(vaddv_u8(vget_high_u8(w))) << 8);
}
// Narrowing turns 0xFFFF into 0xFF, so one weight per unit is enough and the result has 8 bits.
inline uint32_t Bits(Mask16 m) {
  const uint8x8_t weights = {1, 2, 4, 8, 16, 32, 64, 128};
  return static_cast<uint32_t>(vaddv_u8(vand_u8(vmovn_u16(m.r), weights)));
}
inline bool Any(Mask8 m) { return vmaxvq_u8(m.r) != 0; }
inline bool Any(Mask16 m) { return vmaxvq_u16(m.r) != 0; }
// The unsigned maximum reaches 0x80 exactly when some lane has its top bit set.
inline bool AnyHighBit(Bytes v) { return vmaxvq_u8(v.r) >= 0x80; }
inline bool All(Mask8 m) { return vminvq_u8(m.r) == 0xFF; }
inline bool All(Mask16 m) { return vminvq_u16(m.r) == 0xFFFF; }
inline bool AnySet(Units v) { return vmaxvq_u16(v.r) != 0; }
inline Units Select(Mask16 m, Units yes, Units no) { return {vbslq_u16(m.r, yes.r, no.r)}; }
template <int k>
inline Bytes ShiftLeft(Bytes a) { return {vshlq_n_u8(a.r, k)}; }
inline void EndWideCode() {}

inline Units WidenLow(Bytes v) { return {vmovl_u8(vget_low_u8(v.r))}; }
inline Units WidenHigh(Bytes v) { return {vmovl_high_u8(v.r)}; }
// Narrowing truncates and does not saturate: a unit of 0x141 would come out as 0x41, hence the
// limit on the input.
inline Bytes NarrowUnits(Units a, Units b) { return {vcombine_u8(vmovn_u16(a.r), vmovn_u16(b.r))}; }
inline Mask8 NarrowMasks(Mask16 a, Mask16 b) { return {vcombine_u8(vmovn_u16(a.r), vmovn_u16(b.r))}; }
inline void StoreLowBytes(unsigned char *p, Units v) { vst1_u8(p, vmovn_u16(v.r)); }
inline Bytes ZipLow(Bytes a, Bytes b) { return {vzip1q_u8(a.r, b.r)}; }
inline Bytes ZipHigh(Bytes a, Bytes b) { return {vzip2q_u8(a.r, b.r)}; }
inline Units ZipLow(Units a, Units b) { return {vzip1q_u16(a.r, b.r)}; }
inline Units ZipHigh(Units a, Units b) { return {vzip2q_u16(a.r, b.r)}; }
inline Table16 LoadTable16(const unsigned char *table) { return {vld1q_u8(table)}; }
// Takes 16 bytes from `last` followed by v, starting at byte 16 - k: for k = 1, lane 15 of `last`
// and then lanes 0 to 14 of v.
template <int k>
inline Bytes Prev(Bytes v, Bytes last) { return {vextq_u8(last.r, v.r, 16 - k)}; }
// Packs each half by its own 8-bit table index. For keep = 0x0105, lanes 0 and 2 go to p, lane 8
// goes to p + 2, and p + 3 is returned. Eight bytes are stored per half whatever the count, so
// even keep = 0 writes at p.
inline unsigned char *StorePacked(Bytes v, uint32_t keep, unsigned char *p) {
  const unsigned lo = keep & 0xFF;
  const unsigned hi = (keep >> 8) & 0xFF;
  // The table numbers lanes within a half, so 8 is added to every control byte of the upper half
  // to reach lanes 8 to 15.
  const uint8x16_t control =
      vcombine_u8(vcreate_u8(kPackControls.shuffle[lo]),
                  vcreate_u8(kPackControls.shuffle[hi] + 0x0808080808080808ull));
  const uint8x16_t packed = vqtbl1q_u8(v.r, control);
  vst1_u8(p, vget_low_u8(packed));
  p += kPackControls.count[lo];
  // Must follow the first store, since it overwrites the surplus bytes that one left after its
  // kept lanes.
  vst1_u8(p, vget_high_u8(packed));
  return p + kPackControls.count[hi];
}
// An index of 16 or more yields 0 here, but the shared contract covers only indices below 16.
inline Bytes Lookup16(Table16 t, Bytes i) { return {vqtbl1q_u8(t.r, i.r)}; }
inline Bytes Shuffle(Bytes v, Bytes control) { return {vqtbl1q_u8(v.r, control.r)}; }
// The second pointer is never read, as there is no second half.
inline Bytes LoadHalves(const unsigned char *p, const unsigned char *) { return LoadBytes(p); }
inline void StoreHalf(unsigned char *p, Bytes v, int) { StoreBytes(p, v); }
inline int CountBits(uint32_t m) { return __builtin_popcount(m); }
inline void LoadPairs(const unsigned char *p, Bytes &even, Bytes &odd) {
  const uint8x16x2_t v = vld2q_u8(p);
  even.r = v.val[0];
  odd.r = v.val[1];
}
inline void StorePairs(unsigned char *p, Bytes a, Bytes b) {
  const uint8x16x2_t v = {{a.r, b.r}};
  vst2q_u8(p, v);
}
inline void LoadTriples(const unsigned char *p, Bytes &a, Bytes &b, Bytes &c) {
  const uint8x16x3_t v = vld3q_u8(p);
  a.r = v.val[0];
  b.r = v.val[1];
  c.r = v.val[2];
}
// The byte controls doubled: unit lane j moves as its bytes 2j and 2j + 1.
inline uint16_t *StorePackedUnits(Units v, uint32_t keep, uint16_t *p) {
  // `keep` indexes the table unmasked, so it must be below 256.
  const uint8x8_t c = vcreate_u8(kPackControls.shuffle[keep]);
  // For keep = 5 the kept lanes 0 and 2 give low bytes 0, 4 and high bytes 1, 5, which zip to 0,
  // 1, 4, 5.
  const uint8x8_t low = vadd_u8(c, c), high = vadd_u8(low, vdup_n_u8(1));
  const uint8x16_t control = vcombine_u8(vzip1_u8(low, high), vzip2_u8(low, high));
  StoreUnits(p, {vreinterpretq_u16_u8(vqtbl1q_u8(vreinterpretq_u8_u16(v.r), control))});
  return p + kPackControls.count[keep];
}
// Zipping 32-bit lanes pairs a with b and c with d; zipping 64-bit lanes then joins the pairs, so
// a becomes a0 b0 c0 d0. All inputs are read into locals before the first output is written, which
// makes the in-place update work.
inline void TransposeQuads(Bytes &a, Bytes &b, Bytes &c, Bytes &d) {
  const uint32x4_t a32 = vreinterpretq_u32_u8(a.r), b32 = vreinterpretq_u32_u8(b.r);
  const uint32x4_t c32 = vreinterpretq_u32_u8(c.r), d32 = vreinterpretq_u32_u8(d.r);
  const uint64x2_t ab_low = vreinterpretq_u64_u32(vzip1q_u32(a32, b32));
  const uint64x2_t cd_low = vreinterpretq_u64_u32(vzip1q_u32(c32, d32));
  const uint64x2_t ab_high = vreinterpretq_u64_u32(vzip2q_u32(a32, b32));
  const uint64x2_t cd_high = vreinterpretq_u64_u32(vzip2q_u32(c32, d32));
  a.r = vreinterpretq_u8_u64(vzip1q_u64(ab_low, cd_low));
  b.r = vreinterpretq_u8_u64(vzip2q_u64(ab_low, cd_low));
  c.r = vreinterpretq_u8_u64(vzip1q_u64(ab_high, cd_high));
  d.r = vreinterpretq_u8_u64(vzip2q_u64(ab_high, cd_high));
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj

#endif  // QXJ_SIMD_VEC_NEON_H_
