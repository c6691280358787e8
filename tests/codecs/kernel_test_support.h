// Inputs for checking a codec kernel at every instruction-set level against its plain
// loop: random bytes of awkward sizes with escape characters at several densities,
// and short inputs with one escape, or a run of them, at every offset, so that block
// ends and the very end of the input are hit. Each input is copied to a heap block of
// exactly its size, at several misaligned starts, so that a sanitizer build reports
// any access past it.
#ifndef QXJ_TESTS_CODECS_KERNEL_TEST_SUPPORT_H_
#define QXJ_TESTS_CODECS_KERNEL_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/codec_simd.h"

namespace qxjtest {

// The levels this processor can run; the others are named once and skipped.
inline std::vector<qxj::CodecSimd> SupportedCodecLevels() {
  std::vector<qxj::CodecSimd> levels;
  for (qxj::CodecSimd level : qxj::kAllCodecSimd) {
    if (qxj::CodecSimdSupported(level)) {
      levels.push_back(level);
    } else {
      std::printf("  (%s not supported here: skipped)\n", qxj::CodecSimdName(level));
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

// A writable block of exactly `size` bytes (at least one, so that it has an address).
class ExactOutput {
 public:
  explicit ExactOutput(size_t size) : block_(new unsigned char[size > 0 ? size : 1]) {}
  unsigned char *data() const { return block_.get(); }

 private:
  std::unique_ptr<unsigned char[]> block_;
};

struct KernelInput {
  std::string bytes;
  std::string what;
};

// `plain` gives the bytes between escapes (drawn at random from it; empty: any byte),
// `escapes` the characters that start or make up escapes.
inline std::vector<KernelInput> KernelInputs(const std::string &plain, const std::string &escapes,
                                             unsigned seed) {
  std::mt19937 rng(seed);
  auto plain_byte = [&] {
    return plain.empty() ? static_cast<char>(rng()) : plain[rng() % plain.size()];
  };
  auto escape_byte = [&] { return escapes[rng() % escapes.size()]; };
  std::vector<KernelInput> inputs;
  const int sizes[] = {0,  1,   7,   15,  16,  17,  31,  32,   33,  63,
                       64, 65,  127, 128, 129, 255, 256, 257, 1000, 4097};
  // Escapes per 1000 bytes.
  const int densities[] = {0, 15, 120, 500, 1000};
  for (int n : sizes) {
    for (int density : densities) {
      std::string s(static_cast<size_t>(n), '\0');
      for (char &c : s) c = static_cast<int>(rng() % 1000) < density ? escape_byte() : plain_byte();
      inputs.push_back({s, "random n=" + std::to_string(n) + " density=" + std::to_string(density)});
    }
  }
  // One escape character, or a run of two or three, at every offset, the last one
  // reaching the very end of the input.
  for (int n : {16, 17, 31, 32, 33, 47, 48, 64, 65, 66, 97}) {
    for (int run = 1; run <= 3; ++run) {
      for (int at = 0; at + run <= n; ++at) {
        std::string s(static_cast<size_t>(n), '\0');
        for (char &c : s) c = plain_byte();
        for (int k = 0; k < run; ++k) s[at + k] = escape_byte();
        inputs.push_back({s, "n=" + std::to_string(n) + " run of " + std::to_string(run) +
                                 " at " + std::to_string(at)});
      }
    }
  }
  return inputs;
}

inline constexpr size_t kKernelOffsets[] = {0, 1, 7, 13};

}  // namespace qxjtest

#endif  // QXJ_TESTS_CODECS_KERNEL_TEST_SUPPORT_H_
