// The bitwise combination's vector blocks, one algorithm for every level: two vectors a
// turn, so that the key offset of a repeating key is stepped and wrapped once per turn
// (the pad after the period covers a turn's loads). XOR2's position term is a vector
// of byte lanes that steps by the vector width and wraps at 256 by itself.
#include <cstdint>

#include "bytes/bitwise_kernels.h"
#include "simd/vec.h"

namespace qxj {
namespace QXJ_VEC_NS {
namespace {

static_assert(2 * kBytes <= kBitwisePeriodPad);

alignas(32) constexpr unsigned char kIota[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Lanes pos, pos + 1, ..., each mod 256.
inline Bytes Positions(uint64_t pos) {
  return Add(LoadBytes(kIota), SplatBytes(static_cast<unsigned char>(pos & 0xFF)));
}

template <BitwiseOp kOp>
inline Bytes Step(const unsigned char *a, const unsigned char *key, Bytes *p) {
  const Bytes x = LoadBytes(a), k = LoadBytes(key);
  if constexpr (kOp == BitwiseOp::kAnd) return And(x, k);
  if constexpr (kOp == BitwiseOp::kOr) return Or(x, k);
  if constexpr (kOp == BitwiseOp::kXor) return Xor(x, k);
  const Bytes r = Xor(Xor(x, k), *p);
  *p = Add(*p, SplatBytes(kBytes));
  return r;
}

template <BitwiseOp kOp>
uint64_t Span(unsigned char *out, const unsigned char *a, const unsigned char *key, uint64_t n,
              uint64_t pos) {
  Bytes p = Positions(pos);
  uint64_t i = 0;
  for (; n - i >= 2 * kBytes; i += 2 * kBytes) {
    const Bytes r0 = Step<kOp>(a + i, key + i, &p);
    const Bytes r1 = Step<kOp>(a + i + kBytes, key + i + kBytes, &p);
    StoreBytes(out + i, r0);
    StoreBytes(out + i + kBytes, r1);
  }
  if (n - i >= kBytes) {
    StoreBytes(out + i, Step<kOp>(a + i, key + i, &p));
    i += kBytes;
  }
  return i;
}

template <BitwiseOp kOp>
uint64_t Cycle(unsigned char *out, const unsigned char *a, uint64_t n, const unsigned char *key,
               uint64_t period, uint64_t *key_at) {
  Bytes p = Positions(0);
  uint64_t i = 0, j = 0;
  for (; n - i >= 2 * kBytes; i += 2 * kBytes) {
    const Bytes r0 = Step<kOp>(a + i, key + j, &p);
    const Bytes r1 = Step<kOp>(a + i + kBytes, key + j + kBytes, &p);
    StoreBytes(out + i, r0);
    StoreBytes(out + i + kBytes, r1);
    j += 2 * kBytes;
    if (j >= period) j -= period;
  }
  if (n - i >= kBytes) {
    StoreBytes(out + i, Step<kOp>(a + i, key + j, &p));
    i += kBytes;
    j += kBytes;
    if (j >= period) j -= period;
  }
  *key_at = j;
  return i;
}

}  // namespace

uint64_t CombineSpanBlocks(BitwiseOp op, unsigned char *out, const unsigned char *a,
                           const unsigned char *key, uint64_t n, uint64_t pos) {
  switch (op) {
    case BitwiseOp::kAnd: return Span<BitwiseOp::kAnd>(out, a, key, n, pos);
    case BitwiseOp::kOr: return Span<BitwiseOp::kOr>(out, a, key, n, pos);
    case BitwiseOp::kXor: return Span<BitwiseOp::kXor>(out, a, key, n, pos);
    case BitwiseOp::kXor2: break;
  }
  return Span<BitwiseOp::kXor2>(out, a, key, n, pos);
}

uint64_t CombineCycleBlocks(BitwiseOp op, unsigned char *out, const unsigned char *a, uint64_t n,
                            const unsigned char *key, uint64_t period, uint64_t *key_at) {
  switch (op) {
    case BitwiseOp::kAnd: return Cycle<BitwiseOp::kAnd>(out, a, n, key, period, key_at);
    case BitwiseOp::kOr: return Cycle<BitwiseOp::kOr>(out, a, n, key, period, key_at);
    case BitwiseOp::kXor: return Cycle<BitwiseOp::kXor>(out, a, n, key, period, key_at);
    case BitwiseOp::kXor2: break;
  }
  return Cycle<BitwiseOp::kXor2>(out, a, n, key, period, key_at);
}

}  // namespace QXJ_VEC_NS
}  // namespace qxj
