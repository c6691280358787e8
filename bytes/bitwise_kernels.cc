// Two loops over a span of data: one against a key span as long as the data, one
// against a key that repeats with a given period and is stored with a copy of its first
// bytes after the period, so that a vector load at any key offset below the period
// reads the right bytes. The vector blocks (bitwise_kernels_vec.cc) leave whatever is
// shorter than a vector to the plain loop.
// Positions inside the loops are unsigned 64-bit: the entry has checked both lengths
// for 1 or more, and with signed ones GCC lays the cycle loop out about a tenth slower.
#include "bytes/bitwise_kernels.h"

#include <cstdint>
#include <cstring>

#include "frame/buffer_writer.h"

namespace qxj {
namespace {

// Keys up to this length are repeated into a local buffer; longer keys are used in
// place, one key length of data at a time.
constexpr uint64_t kMaxLocalKey = 4096;
// A short key is repeated to a period of at least this many bytes.
constexpr uint64_t kMinPeriod = 64;

// ---- Plain byte loops ----

template <BitwiseOp kOp>
inline unsigned char CombineByte(unsigned char x, unsigned char k, uint64_t pos) {
  if constexpr (kOp == BitwiseOp::kAnd) return static_cast<unsigned char>(x & k);
  if constexpr (kOp == BitwiseOp::kOr) return static_cast<unsigned char>(x | k);
  if constexpr (kOp == BitwiseOp::kXor) return static_cast<unsigned char>(x ^ k);
  if constexpr (kOp == BitwiseOp::kXor2) return static_cast<unsigned char>(x ^ k ^ (pos & 0xFF));
}

template <BitwiseOp kOp>
void PlainSpan(unsigned char *out, const unsigned char *a, const unsigned char *key, uint64_t n,
               uint64_t pos) {
  for (uint64_t i = 0; i < n; ++i) out[i] = CombineByte<kOp>(a[i], key[i], pos + i);
}

// From data byte i and key offset j on, the key wrapping at the period.
template <BitwiseOp kOp>
void PlainCycle(unsigned char *out, const unsigned char *a, uint64_t n, const unsigned char *key,
                uint64_t period, uint64_t i, uint64_t j) {
  for (; i < n; ++i) {
    out[i] = CombineByte<kOp>(a[i], key[j], i);
    if (++j == period) j = 0;
  }
}

uint64_t SpanBlocksWith(SimdLevel level, BitwiseOp op, unsigned char *out, const unsigned char *a,
                        const unsigned char *key, uint64_t n, uint64_t pos) {
  switch (level) {
    QXJ_VEC_CASES(CombineSpanBlocks(op, out, a, key, n, pos))
    default: return 0;
  }
}

uint64_t CycleBlocksWith(SimdLevel level, BitwiseOp op, unsigned char *out, const unsigned char *a,
                         uint64_t n, const unsigned char *key, uint64_t period, uint64_t *key_at) {
  switch (level) {
    QXJ_VEC_CASES(CombineCycleBlocks(op, out, a, n, key, period, key_at))
    default: return 0;
  }
}

// out[i] = a[i] op key[i] for the n bytes, at positions pos + i.
template <BitwiseOp kOp>
void Span(SimdLevel level, unsigned char *out, const unsigned char *a, const unsigned char *key,
          uint64_t n, uint64_t pos) {
  const uint64_t i = SpanBlocksWith(level, kOp, out, a, key, n, pos);
  PlainSpan<kOp>(out + i, a + i, key + i, n - i, pos + i);
}

// out[i] = a[i] op key[i mod period] for the n bytes, at positions i.
template <BitwiseOp kOp>
void Cycle(SimdLevel level, unsigned char *out, const unsigned char *a, uint64_t n,
           const unsigned char *key, uint64_t period) {
  uint64_t j = 0;
  const uint64_t i = CycleBlocksWith(level, kOp, out, a, n, key, period, &j);
  PlainCycle<kOp>(out, a, n, key, period, i, j);
}

template <BitwiseOp kOp>
void Combine(SimdLevel level, const unsigned char *a, uint64_t la, const unsigned char *b,
             uint64_t lb, unsigned char *out) {
  if (la <= lb) {
    Span<kOp>(level, out, a, b, la, 0);
  } else if (lb <= kMaxLocalKey) {
    // A short key is repeated to at least kMinPeriod bytes so that the vector loop is
    // not cut at every repetition; the period stays a whole number of keys.
    alignas(64) unsigned char local[kMaxLocalKey + kBitwisePeriodPad];
    const uint64_t period = lb >= kMinPeriod ? lb : (kMinPeriod + lb - 1) / lb * lb;
    // The key repeated from its first byte: each copy starts at a multiple of lb.
    FillRepeated(local, static_cast<int64_t>(period + kBitwisePeriodPad), b,
                 static_cast<int64_t>(lb));
    Cycle<kOp>(level, out, a, la, local, period);
  } else {
    for (uint64_t off = 0; off < la; off += lb) {
      const uint64_t n = la - off < lb ? la - off : lb;
      Span<kOp>(level, out + off, a + off, b, n, off);
    }
  }
}

}  // namespace

void CombineBytesWith(SimdLevel level, BitwiseOp op, const unsigned char *a, int32_t la32,
                      const unsigned char *b, int32_t lb32, unsigned char *out) {
  if (la32 <= 0 || lb32 <= 0) return;
  const uint64_t la = static_cast<uint64_t>(la32), lb = static_cast<uint64_t>(lb32);
  switch (op) {
    case BitwiseOp::kAnd: return Combine<BitwiseOp::kAnd>(level, a, la, b, lb, out);
    case BitwiseOp::kOr: return Combine<BitwiseOp::kOr>(level, a, la, b, lb, out);
    case BitwiseOp::kXor: return Combine<BitwiseOp::kXor>(level, a, la, b, lb, out);
    case BitwiseOp::kXor2: return Combine<BitwiseOp::kXor2>(level, a, la, b, lb, out);
  }
}

void CombineBytes(BitwiseOp op, const unsigned char *a, int32_t la, const unsigned char *b,
                  int32_t lb, unsigned char *out) {
  CombineBytesWith(BestSimdLevel(), op, a, la, b, lb, out);
}

}  // namespace qxj
