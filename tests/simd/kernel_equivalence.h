// One check for every kernel: at each level this processor supports, on inputs built
// to hit every block edge, the kernel must give exactly what its plain loop gives.
// Inputs are random bytes of awkward sizes (0 to 4097) with special bytes at several
// densities, and short inputs with one special byte, or a run of two or three, at
// every offset up to the very end. Each input is copied to a heap block that ends
// right after it, at several misaligned starts, so that a sanitizer build reports any
// read past it; outputs have guard bytes on both sides, so that any build sees a write
// outside the kernel's bound.
#ifndef QXJ_TESTS_SIMD_KERNEL_EQUIVALENCE_H_
#define QXJ_TESTS_SIMD_KERNEL_EQUIVALENCE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "simd/level.h"

namespace qxjtest {

// The levels this processor can run; the others are named once and skipped.
inline std::vector<qxj::SimdLevel> SupportedLevels() {
  std::vector<qxj::SimdLevel> levels;
  for (qxj::SimdLevel level : qxj::kAllSimdLevels) {
    if (qxj::SimdLevelSupported(level)) {
      levels.push_back(level);
    } else {
      std::printf("  (%s not supported here: skipped)\n", qxj::SimdLevelName(level));
    }
  }
  return levels;
}

// n bytes at an offset into a heap block that ends right after them.
class ExactBytes {
 public:
  ExactBytes(const std::string &bytes, size_t offset)
      : block_(new unsigned char[offset + bytes.size() + (bytes.empty() ? 1 : 0)]),
        data_(block_.get() + offset) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  const unsigned char *data() const { return data_; }

 private:
  std::unique_ptr<unsigned char[]> block_;
  unsigned char *data_;
};

// An output of `bound` bytes with guard bytes before and after it.
class GuardedOutput {
 public:
  explicit GuardedOutput(int64_t bound)
      : bound_(static_cast<size_t>(bound)), block_(kGuard + bound_ + kGuard, kGuardByte) {}
  unsigned char *data() { return block_.data() + kGuard; }

  // The first m bytes written; a failure names the first guard byte that changed.
  std::string Take(int64_t m) {
    for (size_t i = 0; i < block_.size(); ++i) {
      const bool inside = i >= kGuard && i < kGuard + bound_;
      if (!inside && block_[i] != kGuardByte) {
        ADD_FAILURE() << "wrote outside the bound, at "
                      << static_cast<int64_t>(i) - static_cast<int64_t>(kGuard)
                      << " (bound " << bound_ << ")";
        break;
      }
    }
    if (m < 0 || static_cast<size_t>(m) > bound_) {
      ADD_FAILURE() << "result length " << m << " outside the bound " << bound_;
      return "<length " + std::to_string(m) + ">";
    }
    return std::string(reinterpret_cast<const char *>(data()), static_cast<size_t>(m));
  }

 private:
  static constexpr size_t kGuard = 64;
  static constexpr unsigned char kGuardByte = 0xA5;
  size_t bound_;
  std::vector<unsigned char> block_;
};

struct KernelInput {
  std::string bytes;
  std::string what;
};

// `plain` gives the bytes between special ones (drawn at random from it; empty: any
// byte), `special` the bytes that start or make up escapes, or sit at range edges.
inline std::vector<KernelInput> KernelInputs(const std::string &plain, const std::string &special,
                                             unsigned seed,
                                             const std::vector<int> &extra_sizes = {}) {
  std::mt19937 rng(seed);
  auto plain_byte = [&] {
    return plain.empty() ? static_cast<char>(rng()) : plain[rng() % plain.size()];
  };
  auto special_byte = [&] { return special[rng() % special.size()]; };
  std::vector<KernelInput> inputs;
  std::vector<int> sizes = {0,  1,   7,   15,  16,  17,  31,  32,   33,  63,
                            64, 65,  127, 128, 129, 255, 256, 257, 1000, 4097};
  sizes.insert(sizes.end(), extra_sizes.begin(), extra_sizes.end());
  // Special bytes per 1000.
  const int densities[] = {0, 15, 120, 500, 1000};
  for (int n : sizes) {
    for (int density : densities) {
      std::string s(static_cast<size_t>(n), '\0');
      for (char &c : s) c = static_cast<int>(rng() % 1000) < density ? special_byte() : plain_byte();
      inputs.push_back({s, "random n=" + std::to_string(n) + " density=" + std::to_string(density)});
    }
  }
  // One special byte, or a run of two or three, at every offset, the last one reaching
  // the very end of the input.
  for (int n : {16, 17, 31, 32, 33, 47, 48, 64, 65, 66, 97}) {
    for (int run = 1; run <= 3; ++run) {
      for (int at = 0; at + run <= n; ++at) {
        std::string s(static_cast<size_t>(n), '\0');
        for (char &c : s) c = plain_byte();
        for (int k = 0; k < run; ++k) s[at + k] = special_byte();
        inputs.push_back({s, "n=" + std::to_string(n) + " run of " + std::to_string(run) +
                                 " at " + std::to_string(at)});
      }
    }
  }
  return inputs;
}

inline constexpr size_t kKernelOffsets[] = {0, 1, 7, 13};

// One row of the table: a kernel (with its options fixed) as a function of the level
// and the input, giving everything it produced as bytes.
struct KernelRow {
  std::string name;
  std::string plain;    // see KernelInputs
  std::string special;  // see KernelInputs
  unsigned seed;
  std::function<std::string(qxj::SimdLevel, const unsigned char *in, int32_t n)> run;
  std::vector<int> extra_sizes = {};
};

// Where two results first differ, for the failure message.
inline std::string FirstDifference(const std::string &got, const std::string &want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(i);
}

// Every row at every supported level against the same row's plain loop; stops a row
// at its first mismatch.
inline void ExpectEveryLevelMatchesPlain(const std::vector<KernelRow> &rows) {
  const std::vector<qxj::SimdLevel> levels = SupportedLevels();
  for (const KernelRow &row : rows) {
    const std::vector<KernelInput> inputs =
        KernelInputs(row.plain, row.special, row.seed, row.extra_sizes);
    bool failed = false;
    for (const KernelInput &input : inputs) {
      const int32_t n = static_cast<int32_t>(input.bytes.size());
      ExactBytes aligned(input.bytes, 0);
      const std::string want = row.run(qxj::SimdLevel::kPlain, aligned.data(), n);
      for (qxj::SimdLevel level : levels) {
        for (size_t offset : kKernelOffsets) {
          ExactBytes in(input.bytes, offset);
          const std::string got = row.run(level, in.data(), n);
          if (got != want) {
            ADD_FAILURE() << row.name << " at " << qxj::SimdLevelName(level) << ", "
                          << input.what << ", offset " << offset << ": "
                          << FirstDifference(got, want);
            failed = true;
            break;
          }
        }
        if (failed) break;
      }
      if (failed) break;
    }
  }
}

}  // namespace qxjtest

#endif  // QXJ_TESTS_SIMD_KERNEL_EQUIVALENCE_H_
