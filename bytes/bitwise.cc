// Byte-wise combination of data with a repeating key. AND, OR and XOR work eight
// bytes at a time wherever a whole word lies inside both the data and the key, and
// byte by byte for whatever is left; every path gives exactly the bytes of the plain
// rule out[i] = a[i] op b[i mod lb].
#include "bytes/bitwise.h"

#include <cstddef>
#include <cstring>

#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"

namespace {

using Word = uint64_t;
constexpr size_t kWord = sizeof(Word);

struct And {
  template <class T>
  T operator()(T x, T y) const { return static_cast<T>(x & y); }
};
struct Or {
  template <class T>
  T operator()(T x, T y) const { return static_cast<T>(x | y); }
};
struct Xor {
  template <class T>
  T operator()(T x, T y) const { return static_cast<T>(x ^ y); }
};

// out[i] = a[i] op key[i] for i < n; both inputs hold at least n bytes. Words are
// moved with memcpy, so alignment does not matter and nothing past n is read.
template <class Op>
void CombineSpan(unsigned char *out, const unsigned char *a, const unsigned char *key,
                 size_t n, Op op) {
  size_t i = 0;
  for (; i + kWord <= n; i += kWord) {
    Word x, y;
    std::memcpy(&x, a + i, kWord);
    std::memcpy(&y, key + i, kWord);
    x = op(x, y);
    std::memcpy(out + i, &x, kWord);
  }
  for (; i < n; ++i) out[i] = op(a[i], key[i]);
}

// A key of 1, 2 or 4 bytes repeats within every word: one mask, read once.
template <class Op>
void CombineWithMask(unsigned char *out, const unsigned char *a, size_t la,
                     const unsigned char *b, size_t lb, Op op) {
  unsigned char pattern[kWord];
  for (size_t i = 0; i < kWord; ++i) pattern[i] = b[i % lb];
  Word mask;
  std::memcpy(&mask, pattern, kWord);
  size_t i = 0;
  for (; i + kWord <= la; i += kWord) {
    Word x;
    std::memcpy(&x, a + i, kWord);
    x = op(x, mask);
    std::memcpy(out + i, &x, kWord);
  }
  for (; i < la; ++i) out[i] = op(a[i], b[i % lb]);
}

// Data longer than the key: the data is taken in periods, each a whole number of
// key repetitions, and every period is combined word-wide with the key. A short key
// is first repeated into a local period of at least 64 bytes so that the words are
// not cut short at every repetition.
template <class Op>
void CombineCycling(unsigned char *out, const unsigned char *a, size_t la,
                    const unsigned char *b, size_t lb, Op op) {
  constexpr size_t kMinPeriod = 64;
  unsigned char local[2 * kMinPeriod];
  const unsigned char *period = b;
  size_t period_len = lb;
  if (lb < kMinPeriod) {
    period_len = (kMinPeriod + lb - 1) / lb * lb;  // below 2 * kMinPeriod
    for (size_t i = 0; i < period_len; ++i) local[i] = b[i % lb];
    period = local;
  }
  for (size_t off = 0; off < la; off += period_len) {
    const size_t n = la - off < period_len ? la - off : period_len;
    CombineSpan(out + off, a + off, period, n, op);
  }
}

template <class Op>
void Combine(unsigned char *out, const unsigned char *a, size_t la,
             const unsigned char *b, size_t lb, Op op) {
  if (lb == 1 || lb == 2 || lb == 4) {
    CombineWithMask(out, a, la, b, lb, op);
  } else if (la <= lb) {
    CombineSpan(out, a, b, la, op);
  } else {
    CombineCycling(out, a, la, b, lb, op);
  }
}

void CombineXor2(unsigned char *out, const unsigned char *a, size_t la,
                 const unsigned char *b, size_t lb) {
  size_t j = 0;
  for (size_t i = 0; i < la; ++i) {
    out[i] = static_cast<unsigned char>(a[i] ^ b[j] ^ (i & 0xFF));
    if (++j == lb) j = 0;
  }
}

// The shared course of the four methods; `combine` fills la bytes of output.
template <class F>
REALstring Bitwise(REALstring a, REALstring b, F combine) {
  if (a == nullptr || b == nullptr) return nullptr;
  const qxj::rbData va(a);
  const qxj::rbData vb(b);
  if (va.empty() || vb.empty()) return nullptr;
  const size_t la = static_cast<size_t>(va.length());
  const size_t lb = static_cast<size_t>(vb.length());
  // Five bytes beyond the data: room for a partial word, and what puts the longest
  // accepted data at 0x7FFFFFFA bytes. The code below never touches them.
  qxj::ScratchBuffer out(static_cast<int64_t>(la) + 5);
  if (!out.ok()) return nullptr;
  combine(out.data(), va.data(), la, vb.data(), lb);
  return qxj::BuildHostString(out.data(), static_cast<int32_t>(la), kEncodingRawBytes);
}

}  // namespace

extern "C" {

REALstring StringAND(REALstring a, REALstring b) {
  return Bitwise(a, b, [](unsigned char *o, const unsigned char *x, size_t lx,
                          const unsigned char *y, size_t ly) { Combine(o, x, lx, y, ly, And{}); });
}

REALstring StringOR(REALstring a, REALstring b) {
  return Bitwise(a, b, [](unsigned char *o, const unsigned char *x, size_t lx,
                          const unsigned char *y, size_t ly) { Combine(o, x, lx, y, ly, Or{}); });
}

REALstring StringXOR(REALstring a, REALstring b) {
  return Bitwise(a, b, [](unsigned char *o, const unsigned char *x, size_t lx,
                          const unsigned char *y, size_t ly) { Combine(o, x, lx, y, ly, Xor{}); });
}

REALstring StringXOR2(REALstring a, REALstring b) { return Bitwise(a, b, CombineXor2); }

}
