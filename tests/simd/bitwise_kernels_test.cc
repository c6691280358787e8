// The combination kernels, whose second input (the key) the one-input table of
// kernels_test.cc cannot vary: each level against the byte rule, for data sizes around
// every vector width, keys around the local period and beyond the local key buffer,
// inputs and output at odd addresses, and guard bytes around the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bytes/bitwise_kernels.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::BitwiseOp;
using qxj::SimdLevel;

const struct {
  BitwiseOp op;
  const char *name;
} kOps[] = {{BitwiseOp::kAnd, "AND"}, {BitwiseOp::kOr, "OR"}, {BitwiseOp::kXor, "XOR"},
            {BitwiseOp::kXor2, "XOR2"}};

constexpr size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

std::vector<unsigned char> ByteRule(BitwiseOp op, const unsigned char *a, size_t la,
                                    const unsigned char *b, size_t lb) {
  std::vector<unsigned char> out(la);
  for (size_t i = 0; i < la; ++i) {
    const unsigned char x = a[i], y = b[i % lb];
    switch (op) {
      case BitwiseOp::kAnd: out[i] = x & y; break;
      case BitwiseOp::kOr: out[i] = x | y; break;
      case BitwiseOp::kXor: out[i] = x ^ y; break;
      case BitwiseOp::kXor2: out[i] = static_cast<unsigned char>(x ^ y ^ (i & 0xFF)); break;
    }
  }
  return out;
}

std::vector<unsigned char> RandomBytes(std::mt19937 &gen, size_t n) {
  std::vector<unsigned char> v(n);
  for (unsigned char &c : v) c = static_cast<unsigned char>(gen());
  return v;
}

// Runs one combination with the data, key and output `offset` bytes into their
// allocations (the inputs end exactly where their allocations end, so a read past them
// is caught under the sanitizers) and checks the result and the guard bytes. Returns
// false after reporting a mismatch.
bool CheckOne(SimdLevel level, BitwiseOp op, const char *op_name,
              const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
              size_t offset) {
  std::vector<unsigned char> a_mem(offset + a.size()), b_mem(offset + b.size());
  std::copy(a.begin(), a.end(), a_mem.begin() + offset);
  std::copy(b.begin(), b.end(), b_mem.begin() + offset);
  std::vector<unsigned char> out_mem(kGuard + offset + a.size() + kGuard, kGuardByte);
  unsigned char *out = out_mem.data() + kGuard + offset;
  qxj::CombineBytesWith(level, op, a_mem.data() + offset, static_cast<int32_t>(a.size()),
                        b_mem.data() + offset, static_cast<int32_t>(b.size()), out);
  const std::vector<unsigned char> want = ByteRule(op, a.data(), a.size(), b.data(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (out[i] != want[i]) {
      ADD_FAILURE() << qxj::SimdLevelName(level) << " " << op_name << " la=" << a.size() << " lb=" << b.size()
                    << " offset=" << offset << ": byte " << i << " is " << int{out[i]}
                    << ", the byte rule gives " << int{want[i]};
      return false;
    }
  }
  for (size_t i = 0; i < out_mem.size(); ++i) {
    const bool inside = i >= kGuard + offset && i < kGuard + offset + a.size();
    if (!inside && out_mem[i] != kGuardByte) {
      ADD_FAILURE() << qxj::SimdLevelName(level) << " " << op_name << " la=" << a.size() << " lb=" << b.size()
                    << " offset=" << offset << ": wrote outside the output at "
                    << static_cast<int64_t>(i) - static_cast<int64_t>(kGuard + offset);
      return false;
    }
  }
  return true;
}

TEST(BitwiseKernelsTest, EveryLevelMatchesTheByteRule) {
  std::mt19937 gen(4242);
  const size_t data_lengths[] = {0,  1,   7,   15,  16,  17,  31,   32,  33, 63,
                                 64, 65, 127, 128, 129, 255, 256, 257, 1000, 4097};
  std::vector<size_t> key_lengths;
  for (size_t lb = 1; lb <= 70; ++lb) key_lengths.push_back(lb);
  key_lengths.push_back(200);
  for (SimdLevel level : qxjtest::SupportedLevels()) {
    for (size_t lb : key_lengths) {
      const std::vector<unsigned char> b = RandomBytes(gen, lb);
      for (size_t la : data_lengths) {
        const std::vector<unsigned char> a = RandomBytes(gen, la);
        for (const auto &op : kOps) {
          for (size_t offset : {0, 1, 3}) {
            if (!CheckOne(level, op.op, op.name, a, b, offset)) return;
          }
        }
      }
    }
  }
}

// Keys longer than the local buffer are read in place, one key length of data at a
// time, so XOR2's position term restarts mid-vector at each repetition.
TEST(BitwiseKernelsTest, LongKeysAreRepeatedInPlace) {
  std::mt19937 gen(99);
  const struct {
    size_t la, lb;
  } cases[] = {{4096 + 1, 4096},     {3 * 4097 + 100, 4097}, {2 * 5000 + 31, 5000},
               {9000, 8999},         {8999, 9000},           {20000, 6001}};
  for (SimdLevel level : qxjtest::SupportedLevels()) {
    for (const auto &c : cases) {
      const std::vector<unsigned char> a = RandomBytes(gen, c.la), b = RandomBytes(gen, c.lb);
      for (const auto &op : kOps) {
        for (size_t offset : {0, 5}) {
          if (!CheckOne(level, op.op, op.name, a, b, offset)) return;
        }
      }
    }
  }
}

// The default entry point takes one of the supported paths and agrees with the rule.
TEST(BitwiseKernelsTest, BestLevelIsSupportedAndAgrees) {
  ASSERT_TRUE(qxj::SimdLevelSupported(qxj::BestSimdLevel()));
  std::mt19937 gen(5);
  const std::vector<unsigned char> a = RandomBytes(gen, 3001), b = RandomBytes(gen, 13);
  for (const auto &op : kOps) {
    std::vector<unsigned char> out(a.size());
    qxj::CombineBytes(op.op, a.data(), static_cast<int32_t>(a.size()), b.data(),
                      static_cast<int32_t>(b.size()), out.data());
    EXPECT_EQ(out, ByteRule(op.op, a.data(), a.size(), b.data(), b.size())) << op.name;
  }
}

}  // namespace
