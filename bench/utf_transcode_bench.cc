// The vector layer's UTF-8/UTF-16 kernels at every level this processor runs, and the
// platform converter beside them, on prose, accented Latin, mixed scripts and CJK at
// 64 KiB and 16 MiB.
// Rates count UTF-8 bytes in both directions, so the two read alike. The rows register
// themselves: they need neither the plugin nor the host.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/abi.h"
#include "bench/inputs.h"
#include "host/system_converter.h"
#include "simd/level.h"
#include "simd/ascii_bytes.h"
#include "simd/utf16_to_utf8.h"
#include "simd/utf8_length.h"
#include "simd/utf8_to_utf16.h"

namespace {

using qxj::SimdLevel;

// CJK ideographs with a full stop now and then, as running Chinese text has.
std::string MakeCjk(size_t size) {
  // Built from a fixed seed, so every run and every level gets the same text. Only whole
  // characters of three bytes are added, so the length is size rounded down to a multiple of 3:
  // 65,536 gives 65,535 bytes, or 21,845 characters, and the end never cuts one short.
  std::string s;
  uint32_t state = 12345;
  while (s.size() + 3 <= size) {
    state = state * 1103515245u + 12345u;
    // About one in 23 is U+3002, the others fall in U+4E00 to U+6DFF. All lie between U+0800 and
    // U+FFFF and clear of the surrogates, which the fixed three-byte encoding below relies on:
    // U+3002 becomes E3 80 82.
    const uint32_t cp = (state >> 16) % 23 == 0 ? 0x3002 : 0x4E00 + (state >> 8) % 0x2000;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Indexed by the same number as the cases of MakeText, so the two must keep one order; a row would
// otherwise carry the name of another text.
const char *const kTextNames[] = {"prose", "latin1", "mixed", "cjk"};

std::string MakeText(int text, size_t size) {
  switch (text) {
    case 0: return qxjbench::Make(qxjbench::Kind::kProse, size);
    case 1: return qxjbench::Make(qxjbench::Kind::kLatin1Text, size);
    case 2: return qxjbench::Make(qxjbench::Kind::kMixed, size);
    default: return MakeCjk(size);
  }
}

const unsigned char *Bytes(const std::string &s) {
  return reinterpret_cast<const unsigned char *>(s.data());
}

void Utf8To16(benchmark::State &state, SimdLevel level, int text) {
  const std::string in = MakeText(text, static_cast<size_t>(state.range(0)));
  const int32_t n = static_cast<int32_t>(in.size());
  // Allocated and filled before the loop, so neither the allocation nor the first touch of its
  // pages is timed.
  std::vector<uint16_t> out(static_cast<size_t>(qxj::Utf8ToUtf16Bound(n)), 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qxj::Utf8ToUtf16With(level, Bytes(in), n, out.data()));
    // Makes the compiler assume the output is read, so the stores count as needed in each pass.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void Utf16To8(benchmark::State &state, SimdLevel level, int text) {
  const std::string utf8 = MakeText(text, static_cast<size_t>(state.range(0)));
  // One unit per byte is enough for valid UTF-8: sequences of one to three bytes give one unit,
  // and four bytes give two.
  std::vector<uint16_t> in(utf8.size());
  // The input is made at the plain level whatever level is timed, so all levels start from the
  // same units.
  const int32_t k =
      qxj::Utf8ToUtf16With(SimdLevel::kPlain, Bytes(utf8), static_cast<int32_t>(utf8.size()), in.data());
  // A negative count must stop here: the cast to size_t below would turn it into a huge buffer
  // size.
  if (k < 0) {
    state.SkipWithError("input is not valid UTF-8");
    return;
  }
  std::vector<unsigned char> out(static_cast<size_t>(qxj::Utf16ToUtf8Bound(k)), 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qxj::Utf16ToUtf8With(level, in.data(), k, out.data()));
    benchmark::ClobberMemory();
  }
  // For 65,535 bytes of CJK the kernel reads 21,845 units, 43,690 bytes, yet 65,535 are counted.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}

// The check that converts nothing: what a text view pays to read valid UTF-8 in place.
void Utf8Length(benchmark::State &state, SimdLevel level, int text) {
  const std::string in = MakeText(text, static_cast<size_t>(state.range(0)));
  const int32_t n = static_cast<int32_t>(in.size());
  for (auto _ : state) benchmark::DoNotOptimize(qxj::Utf8ToUtf16LengthWith(level, Bytes(in), n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void AsciiTest(benchmark::State &state, SimdLevel level) {
  // Text 0 is fixed here, and the registered name spells out "/prose" to match; change both
  // together.
  const std::string in = MakeText(0, static_cast<size_t>(state.range(0)));
  const int32_t n = static_cast<int32_t>(in.size());
  for (auto _ : state) benchmark::DoNotOptimize(qxj::IsAsciiBytesWith(level, Bytes(in), n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// The yardstick: the platform converter on the same text, both ways.
void SystemConverter(benchmark::State &state, bool to16, int text) {
  const std::string utf8 = MakeText(text, static_cast<size_t>(state.range(0)));
  std::string utf16, out;
  // Made outside the timed loop, so the UTF-16 to UTF-8 direction times only its own conversion.
  qxjhost::ConvertThroughSystem(utf8, kEncodingUTF8, kEncodingUTF16, &utf16);
  for (auto _ : state) {
    if (to16) qxjhost::ConvertThroughSystem(utf8, kEncodingUTF8, kEncodingUTF16, &out);
    else qxjhost::ConvertThroughSystem(utf16, kEncodingUTF16, kEncodingUTF8, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}

void Sizes(benchmark::internal::Benchmark *b) { b->Arg(64 << 10)->Arg(16 << 20); }

// The lambda runs while the program's static objects are initialised, which puts the rows in place
// before main starts the benchmarks. The value itself is never read.
const bool kRegistered = [] {
  for (SimdLevel level : qxj::kAllSimdLevels) {
    // A level the processor lacks gets no rows, since its kernels could not run there.
    if (!qxj::SimdLevelSupported(level)) continue;
    const std::string name = qxj::SimdLevelName(level);
    for (int text = 0; text < 4; ++text) {
      const std::string suffix = name + "/" + kTextNames[text];
      Sizes(benchmark::RegisterBenchmark(("Utf8ToUtf16/" + suffix).c_str(), Utf8To16, level, text));
      Sizes(benchmark::RegisterBenchmark(("Utf16ToUtf8/" + suffix).c_str(), Utf16To8, level, text));
      Sizes(benchmark::RegisterBenchmark(("Utf8ToUtf16Length/" + suffix).c_str(), Utf8Length, level, text));
    }
    Sizes(benchmark::RegisterBenchmark(("IsAsciiBytes/" + name + "/prose").c_str(), AsciiTest, level));
  }
  // The converter takes no level, so its rows stand outside the level loop and appear once: four
  // texts, two directions and two sizes make 16.
  for (int text = 0; text < 4; ++text) {
    const std::string t = kTextNames[text];
    Sizes(benchmark::RegisterBenchmark(("Utf8ToUtf16/converter/" + t).c_str(), SystemConverter, true, text));
    Sizes(benchmark::RegisterBenchmark(("Utf16ToUtf8/converter/" + t).c_str(), SystemConverter, false, text));
  }
  return true;
}();

}  // namespace
