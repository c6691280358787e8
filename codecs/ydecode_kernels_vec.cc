// The yEnc decoder's vector blocks, one algorithm for every level: each lane is its byte
// minus 42, or, where it holds "=", the next byte minus 106 (taken from a load one byte
// further on), and the lanes the escapes consumed are packed away (simd/vec_carry_pack.h).
// SSE2, which cannot pack, stores a block shifted whole and moves on only past the bytes
// before its first "=", which it decodes singly.
#include <cstdint>

#include "codecs/ydecode_kernels.h"
#include "simd/escape_starts.h"
#include "simd/vec.h"
#include "simd/vec_carry_pack.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

constexpr unsigned char kShift = 42;
constexpr unsigned char kEscape = '=';
// The byte after "=" loses 64 besides the usual 42.
constexpr unsigned char kEscapedShift = 64 + kShift;

struct YEncEscapes {
  static constexpr int32_t kReach = 1;
  Mask8 Marks(Bytes v) const { return Eq(v, SplatBytes(kEscape)); }
  Bytes Plain(Bytes v) const { return Sub(v, SplatBytes(kShift)); }
  void Escaped(const unsigned char *at, Bytes, Mask8 eq, Bytes plain, uint64_t m,
               Bytes *decoded, uint64_t *consumed) const {
    *decoded = Select(eq, Sub(LoadBytes(at + 1), SplatBytes(kEscapedShift)), plain);
    *consumed = TwoByteEscapeStarts(m) << 1;
  }
};

// An escape in the last lane of the last block steps i to n + 1.
[[maybe_unused]] int64_t SingleEscapes(const unsigned char *in, int32_t n, int64_t i,
                                       unsigned char **at) {
  unsigned char *p = *at;
  while (n - i >= kBytes) {
    const Bytes v = LoadBytes(in + i);
    StoreBytes(p, Sub(v, SplatBytes(kShift)));
    const uint32_t escapes = Bits(Eq(v, SplatBytes(kEscape)));
    if (escapes == 0) {
      i += kBytes;
      p += kBytes;
      continue;
    }
    const int plain = __builtin_ctz(escapes);
    i += plain;
    p += plain;
    // The output never runs ahead of the input, so the store stays within n bytes.
    const unsigned char escaped = i + 1 < n ? in[i + 1] : 0;
    *p++ = static_cast<unsigned char>(escaped - kEscapedShift);
    i += 2;
  }
  *at = p;
  return i;
}

}  // namespace

int64_t DecodeYEncBlocks(const unsigned char *in, int32_t n, int64_t i, unsigned char **p) {
  if constexpr (!kHasLookup16) return SingleEscapes(in, n, i, p);
  int32_t at = static_cast<int32_t>(i);
  uint32_t carry = 0;
  *p = CarryPack(YEncEscapes{}, in, n, at, carry, *p);
  return at + CarriedLanes(carry);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
