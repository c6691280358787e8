// UTF-16 to UTF-8's vector form, one algorithm for every level; utf16_to_utf8.cc has
// the plain loop, which takes the tail, and picks the level. Blocks of ASCII are
// narrowed a vector of bytes at a time. Any other block of sixteen units is taken as
// the first shape that fits: with a byte shuffle (SSSE3, NEON), its first eight units
// as three-byte characters, or as ASCII and two-byte characters mixed (left-packed);
// without one (SSE2), all sixteen as two-byte characters, their leads and
// continuations stored interleaved. A block of no shape goes to the plain steps for
// eight units, which is where every unpaired surrogate is found. AVX2 narrows its
// blocks of 32 ASCII units and hands the rest to SSSE3's steps until a block of ASCII
// has passed. Blocks are loaded only where all their units lie before in + n; nothing
// past in + n is read.
//
// It follows no published algorithm: the shapes and checks are this code's own. Its
// fast cases are in the spirit of Lemire and Mula's transcoder ("Transcoding billions
// of Unicode characters per second with SIMD instructions", Software: Practice and
// Experience, 2022), which handles more shapes through larger tables.
#include <cstdint>

#include "simd/utf16_to_utf8.h"
#include "simd/utf_steps.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

// As in utf8_to_utf16_vec.cc, the steps are forced inline.
#define QXJ_UTF_INLINE inline __attribute__((always_inline))

// The kBytes units at p (any address), half in each vector: loaded as bytes.
QXJ_UTF_INLINE void LoadTwo(const uint16_t *p, Units &a, Units &b) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(p);
  a = AsUnits(LoadBytes(bytes));
  b = AsUnits(LoadBytes(bytes + kBytes));
}

// Sixteen units of U+0080..U+07FF to 32 bytes, or false.
QXJ_UTF_INLINE bool TwoByteUnits(Units a, Units b, unsigned char *out) {
  const Units ascii = SplatUnits(0xFF80), zero = SplatUnits(0), six = SplatUnits(0x003F);
  if (AnySet(And(Or(a, b), SplatUnits(0xF800))) ||
      Any(Or(Eq(And(a, ascii), zero), Eq(And(b, ascii), zero))))
    return false;
  StorePairs(out, Or(NarrowUnits(ShiftRight<6>(a), ShiftRight<6>(b)), SplatBytes(0xC0)),
             Or(NarrowUnits(And(a, six), And(b, six)), SplatBytes(0x80)));
  return true;
}

// Eight units of U+0800..U+FFFF, no surrogate among them, to 24 bytes, or false. Each
// unit's three bytes are put in a 32-bit lane, after its lead a zero, and a shuffle
// drops the zeros; the stores run four bytes past the 24, which the caller's room
// covers (sixteen units are left, so 48 bytes are).
alignas(16) constexpr unsigned char kDropFourth[16] = {0,  2,  3,  4,    6,    7,    8,    10,
                                                       11, 12, 14, 15, 0x80, 0x80, 0x80, 0x80};
QXJ_UTF_INLINE bool ThreeByteUnits(Units u, unsigned char *out) {
  const Units top = And(u, SplatUnits(0xF800));
  if (Any(Or(Eq(top, SplatUnits(0)), Eq(top, SplatUnits(0xD800))))) return false;
  const Units six = SplatUnits(0x003F);
  const Units lead = Or(ShiftRight<12>(u), SplatUnits(0x00E0));
  const Units tail = Or(Or(And(ShiftRight<6>(u), six), ShiftLeft<8>(And(u, six))), SplatUnits(0x8080));
  const Bytes drop = LoadBytes(kDropFourth);
  StoreBytes(out, Shuffle(AsBytes(ZipLow(lead, tail)), drop));
  StoreBytes(out + 12, Shuffle(AsBytes(ZipHigh(lead, tail)), drop));
  return true;
}

// Eight units below U+0800, ASCII and two-byte letters mixed, to their 8..16 bytes at
// out + *o, or false: each lane holds both bytes of a two-byte form, or the ASCII byte
// and a zero, and the left-pack drops the zeros of the ASCII lanes.
QXJ_UTF_INLINE bool OneTwoByteUnits(Units u, unsigned char *out, int64_t *o) {
  if (AnySet(And(u, SplatUnits(0xF800)))) return false;
  const Mask16 ascii = Eq(And(u, SplatUnits(0xFF80)), SplatUnits(0));
  const Units lead = Or(ShiftRight<6>(u), SplatUnits(0x00C0));
  const Units cont = ShiftLeft<8>(Or(And(u, SplatUnits(0x003F)), SplatUnits(0x0080)));
  const Bytes lanes = AsBytes(Select(ascii, u, Or(lead, cont)));
  const uint32_t keep = 0x5555u | (~Bits(AsBytes(ascii)) & 0xAAAAu);
  unsigned char *const start = out + *o;
  *o += StorePacked(lanes, keep, start) - start;
  return true;
}

// The steps of sixteen units from in[*at] and out[*written] while sixteen are left, at
// a level of 16 lanes; with kUntilAscii, only until a block of ASCII has passed. False
// for an unpaired surrogate.
template <bool kUntilAscii>
QXJ_UTF_INLINE bool Steps16(const uint16_t *in, int32_t n, int64_t *at, unsigned char *out,
                            int64_t *written) {
  int64_t i = *at;
  int64_t o = *written;
  bool ok = true;
  while (n - i >= 16) {
    Units a, b;
    LoadTwo(in + i, a, b);
    if (!AnySet(And(Or(a, b), SplatUnits(0xFF80)))) [[likely]] {
      StoreBytes(out + o, NarrowUnits(a, b));
      i += 16;
      o += 16;
      if (kUntilAscii) break;
      continue;
    }
    if constexpr (kHasLookup16) {
      if (ThreeByteUnits(a, out + o)) {
        i += 8;
        o += 24;
        continue;
      }
      if (OneTwoByteUnits(a, out, &o)) {
        i += 8;
        continue;
      }
    } else if (TwoByteUnits(a, b, out + o)) {
      i += 16;
      o += 32;
      continue;
    }
    if (!Utf16Steps(in, n, &i, out, &o, 8)) {
      ok = false;
      break;
    }
  }
  *at = i;
  *written = o;
  return ok;
}

// The level's blocks: at 16 lanes the steps above, at 32 (AVX2) blocks of ASCII and
// SSSE3's steps between them.
template <int kLanes>
QXJ_UTF_INLINE int64_t Blocks(const uint16_t *in, int32_t n, unsigned char *out, int64_t *done) {
  int64_t i = 0, o = 0;
  if constexpr (kLanes == 16) {
    if (!Steps16<false>(in, n, &i, out, &o)) return -1;
  } else {
    while (n - i >= kLanes) {
      Units a, b;
      LoadTwo(in + i, a, b);
      if (!AnySet(And(Or(a, b), SplatUnits(0xFF80)))) [[likely]] {
        StoreBytes(out + o, NarrowUnits(a, b));
        i += kLanes;
        o += kLanes;
        continue;
      }
      // Copies, so that the loop keeps its positions in registers.
      int64_t at = i, written = o;
      EndWideCode();
      if (!::qxj::QXJ_VEC_BLOCK16_NS::Utf16ToUtf8Run(in, n, &at, out, &written)) return -1;
      i = at;
      o = written;
    }
  }
  *done = i;
  return o;
}

#undef QXJ_UTF_INLINE

}  // namespace

int64_t Utf16ToUtf8Blocks(const uint16_t *in, int32_t n, unsigned char *out, int64_t *done) {
  return Blocks<kBytes>(in, n, out, done);
}

#if defined(QXJ_VEC_BLOCK16)
bool Utf16ToUtf8Run(const uint16_t *in, int32_t n, int64_t *i, unsigned char *out, int64_t *o) {
  return Steps16<true>(in, n, i, out, o);
}
#endif

}  // namespace QXJ_VEC_NS
}  // namespace qxj
