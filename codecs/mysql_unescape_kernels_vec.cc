// The MySQL unescaper's vector blocks, one algorithm for every level. From SSSE3 up and
// with NEON a whole block is decided at once: a lane holding a backslash whose next
// byte (from a load one byte further on) is in the table takes that escape's byte, and
// the lanes such escapes consumed are packed away (simd/vec_carry_pack.h). SSE2, which
// cannot pack, copies the runs between backslashes as whole blocks.
#include <cstdint>

#include "codecs/mysql_unescape_kernels.h"
#include "codecs/mysql_unescape_steps.h"
#include "simd/escape_starts.h"
#include "simd/vec.h"
#include "simd/vec_carry_pack.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

using mysql_steps::UnescapeOne;

// Which bytes x make an escape with the backslash before them, and what they stand
// for, through nibble lookups. Each known byte has a class bit that both of its
// nibbles' entries contain: the high nibbles 2, 3, 5, 6 and 7 own bits 0 to 5 (5 two of
// them: one for "Z", which stands for another byte, one for the backslash and "_",
// which stand for themselves), and a byte is in the table when its two entries share a
// bit. The six bytes that stand for another byte (0 b t n r Z) have the bits of
// kTranslates; their change, x XOR byte, is looked up by (x + (x >> 4)) AND 15, which
// is 3, 8, 11, 4, 9 and 15 for them.
constexpr unsigned char kClassByLow[16] = {0x02, 0, 0x01 | 0x10 | 0x20, 0, 0x20, 0x01, 0, 0x01,
                                           0,    0, 0x08,               0, 0x04, 0,    0x10, 0x04};
constexpr unsigned char kClassByHigh[16] = {0, 0, 0x01, 0x02, 0, 0x04 | 0x08, 0x10, 0x20,
                                            0, 0, 0,    0,    0, 0,           0,    0};
constexpr unsigned char kTranslates = 0x02 | 0x08 | 0x10 | 0x20;
constexpr unsigned char kChangeByKey[16] = {0, 0, 0, '0' ^ 0x00, 'n' ^ 0x0A, 0, 0, 0, 'b' ^ 0x08,
                                            'r' ^ 0x0D, 0, 't' ^ 0x09, 0, 0, 0, 'Z' ^ 0x1A};

// The carry-and-pack decoder: a byte taken by an escape it is not recognised with is no
// backslash, so it is kept and can start nothing: only recognised ones are consumed.
struct MySQLEscapes {
  static constexpr int32_t kReach = 1;
  Mask8 Marks(Bytes v) const { return Eq(v, SplatBytes('\\')); }
  Bytes Plain(Bytes v) const { return v; }
  void Escaped(const unsigned char *at, Bytes v, Mask8 backslash, Bytes, uint64_t m,
               Bytes *decoded, uint64_t *consumed) const {
    const Bytes x = LoadBytes(at + 1);
    const Bytes high = ShiftRight4(x);
    // Bytes from 0x80 up have high nibbles 8 to 15, whose entries are empty.
    const Bytes klass = And(Lookup16(LoadTable16(kClassByLow), And(x, SplatBytes(0x0F))),
                            Lookup16(LoadTable16(kClassByHigh), high));
    const Mask8 not_translated = Eq(And(klass, SplatBytes(kTranslates)), SplatBytes(0));
    const Bytes key = And(Add(x, high), SplatBytes(0x0F));
    const Bytes change = Drop(not_translated, Lookup16(LoadTable16(kChangeByKey), key));
    const Mask8 not_recognised = Eq(klass, SplatBytes(0));
    *decoded = Select(AndNot(backslash, not_recognised), Xor(x, change), v);
    const uint64_t recognised = ~Bits(not_recognised) & (kBytes == 32 ? 0xFFFFFFFFu : 0xFFFFu);
    *consumed = (TwoByteEscapeStarts(m) & recognised) << 1;
  }
};

// The runs between backslashes are stored as whole blocks from a load at their start;
// an escape that reaches into the next block makes that block start one byte later
// (skip). The output never runs ahead of the input, and two blocks of input must
// remain, so that every load, store and escaped byte stays inside.
[[maybe_unused]] int32_t CopiedRuns(const unsigned char *in, int32_t n, unsigned char **at) {
  unsigned char *p = *at;
  int32_t i = 0;
  int skip = 0;
  for (; n - i >= 2 * kBytes; i += kBytes) {
    uint32_t escapes = Bits(Eq(LoadBytes(in + i), SplatBytes('\\'))) & (~0u << skip);
    int start = skip;
    while (escapes != 0) {
      const int j = __builtin_ctz(escapes);
      StoreBytes(p, LoadBytes(in + i + start));
      p += j - start;
      p = UnescapeOne(in[i + j + 1], p);
      start = j + 2;
      escapes = start < kBytes ? escapes & (~0u << start) : 0;
    }
    if (start < kBytes) {
      StoreBytes(p, LoadBytes(in + i + start));
      p += kBytes - start;
      skip = 0;
    } else {
      skip = start - kBytes;
    }
  }
  *at = p;
  return i + skip;
}

}  // namespace

int32_t UnescapeMySQLBlocks(const unsigned char *in, int32_t n, unsigned char **p) {
  if constexpr (!kHasLookup16) return CopiedRuns(in, n, p);
  int32_t i = 0;
  uint32_t carry = 0;
  *p = CarryPack(MySQLEscapes{}, in, n, i, carry, *p);
  return i + CarriedLanes(carry);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
