// The UTF-8/UTF-16 kernels: every level against the plain loop on random bytes and on
// generated text with a bad sequence at every place, and the plain loop against the
// platform converter, which is what the host's strings have always been made by.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "abi/abi.h"
#include "host/guard_pages.h"
#include "host/system_converter.h"
#include "simd/ascii_bytes.h"
#include "simd/utf16_to_utf8.h"
#include "simd/utf8_length.h"
#include "simd/utf8_to_utf16.h"
#include "tests/simd/kernel_equivalence.h"

namespace {

using qxj::SimdLevel;
using qxjtest::ExactBytes;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

// A kernel's answer as bytes: -1, or the count and what it wrote.
std::string Answer(int32_t count, GuardedOutput *out, int width) {
  if (count < 0) {
    out->Take(0);  // still checks the guards
    return "invalid";
  }
  return "valid:" + out->Take(static_cast<int64_t>(count) * width);
}

std::string RunUtf8(SimdLevel level, const unsigned char *in, int32_t n) {
  GuardedOutput out(2 * qxj::Utf8ToUtf16Bound(n));
  uint16_t *units = reinterpret_cast<uint16_t *>(out.data());
  return Answer(qxj::Utf8ToUtf16With(level, in, n, units), &out, 2);
}

// `in` holds n / 2 units, at whatever alignment the caller's bytes have.
std::string RunUtf16(SimdLevel level, const unsigned char *in, int32_t n) {
  GuardedOutput out(qxj::Utf16ToUtf8Bound(n / 2));
  const uint16_t *units = reinterpret_cast<const uint16_t *>(in);
  return Answer(qxj::Utf16ToUtf8With(level, units, n / 2, out.data()), &out, 1);
}

TEST(UtfTranscodeTest, EveryLevelMatchesPlainOnRandomBytes) {
  std::vector<KernelRow> rows;
  // Lead bytes at the edges of every range, continuation bytes at the edges of the
  // ranges that E0, ED, F0 and F4 allow, and the bytes that start nothing.
  const std::string leads("\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEE\xEF"
                          "\xF0\xF1\xF4\xF5\xFF");
  rows.push_back({"utf8 to utf16", "az AZ09.\x80\xBF", leads, 8, RunUtf8, {70000}});
  rows.push_back({"utf8 to utf16, few specials", "Hello, world. ", leads, 9, RunUtf8});
  rows.push_back({"utf8 length", "az AZ09.\x80\xBF", leads, 10,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return std::to_string(qxj::Utf8ToUtf16LengthWith(level, in, n));
                  }, {70000}});
  // Byte pairs as units: the plain bytes make ASCII and other BMP units, the special
  // ones put surrogates and two- and three-byte forms among them.
  rows.push_back({"utf16 to utf8", std::string("a\0\0", 3),
                  std::string("\xD8\xDB\xDC\xDF\x07\x08\x7F\x80\xFF", 9), 16, RunUtf16, {70000}});
  rows.push_back({"ascii", "az\x7F", "\x80\xFF", 7,
                  [](SimdLevel level, const unsigned char *in, int32_t n) {
                    return std::string(qxj::IsAsciiBytesWith(level, in, n) ? "yes" : "no");
                  }, {70000}});
  qxjtest::ExpectEveryLevelMatchesPlain(rows);
}

// Valid text from a mix of scripts, with the code points kept to check against.
struct Text {
  std::string utf8;
  std::vector<uint16_t> utf16;
};

void Append(Text *t, uint32_t cp) {
  std::string &s = t->utf8;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  if (cp < 0x10000) {
    t->utf16.push_back(static_cast<uint16_t>(cp));
  } else {
    t->utf16.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    t->utf16.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// `mix`: 0 mostly ASCII, 1 mostly two-byte letters, 2 mostly CJK, 3 anything; 4 only
// two-byte letters and 5 only CJK, the runs the vector loops take whole.
constexpr int kMixes = 6;
Text MakeText(std::mt19937 *rng, size_t bytes, int mix) {
  static const uint32_t edges[] = {0x00,   0x7F,   0x80,   0x7FF,   0x800,    0xD7FF,
                                   0xE000, 0xFEFF, 0xFFFD, 0xFFFF,  0x10000,  0x10FFFF};
  Text t;
  while (t.utf8.size() < bytes) {
    const uint32_t roll = (*rng)() % 100;
    const int kind = mix >= 4  ? mix - 3
                     : mix == 3 ? static_cast<int>(roll % 5)
                     : roll < 80 ? mix
                                 : static_cast<int>(roll % 5);
    uint32_t cp;
    switch (kind) {
      case 0: cp = 0x20 + (*rng)() % 0x5F; break;
      case 1: cp = 0x80 + (*rng)() % 0x780; break;
      case 2: cp = 0x4E00 + (*rng)() % 0x5200; break;
      case 3: cp = 0x10000 + (*rng)() % 0x100000; break;
      default: cp = edges[(*rng)() % (sizeof(edges) / sizeof(edges[0]))]; break;
    }
    Append(&t, cp);
  }
  return t;
}

std::string Units(const std::vector<uint16_t> &units) {
  return std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size());
}

const std::vector<size_t> &Sizes() {
  static const std::vector<size_t> sizes = [] {
    std::vector<size_t> s;
    for (size_t n = 0; n <= 70; ++n) s.push_back(n);
    for (size_t n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 1000, 4095, 4096, 4097})
      s.push_back(n);
    return s;
  }();
  return sizes;
}

const std::vector<SimdLevel> &Levels() {
  static const std::vector<SimdLevel> levels = qxjtest::SupportedLevels();
  return levels;
}

// Every level and start on `utf8`, expecting `want` ("invalid" or "valid:" + units).
bool EveryLevelGives(const std::string &utf8, const std::string &want, const std::string &what) {
  for (SimdLevel level : Levels()) {
    for (size_t offset : qxjtest::kKernelOffsets) {
      ExactBytes in(utf8, offset);
      const std::string got = RunUtf8(level, in.data(), static_cast<int32_t>(utf8.size()));
      if (got != want) {
        ADD_FAILURE() << "utf8 at " << qxj::SimdLevelName(level) << ", offset " << offset
                      << ", " << what << ": " << qxjtest::FirstDifference(got, want);
        return false;
      }
      // The length-only pass says what the conversion says.
      const int32_t length =
          qxj::Utf8ToUtf16LengthWith(level, in.data(), static_cast<int32_t>(utf8.size()));
      const int32_t want_length =
          want == "invalid" ? -1 : static_cast<int32_t>((want.size() - 6) / 2);
      if (length != want_length) {
        ADD_FAILURE() << "utf8 length at " << qxj::SimdLevelName(level) << ", offset " << offset
                      << ", " << what << ": " << length << " instead of " << want_length;
        return false;
      }
    }
  }
  return true;
}

bool EveryLevelGives16(const std::string &units, const std::string &want,
                       const std::string &what) {
  for (SimdLevel level : Levels()) {
    for (size_t offset : qxjtest::kKernelOffsets) {
      ExactBytes in(units, offset);
      const std::string got = RunUtf16(level, in.data(), static_cast<int32_t>(units.size()));
      if (got != want) {
        ADD_FAILURE() << "utf16 at " << qxj::SimdLevelName(level) << ", offset " << offset
                      << ", " << what << ": " << qxjtest::FirstDifference(got, want);
        return false;
      }
    }
  }
  return true;
}

// Ill-formed UTF-8 of each kind: overlong, surrogate, beyond U+10FFFF, bytes that start
// nothing, stray continuations, a lead without its continuations, and a longer lead
// cut short where the text's own characters are as long (a block of two- or three-byte
// characters that checks only the shape of its bytes takes it for one of them).
const char *const kBadUtf8[] = {
    "\xE0\xA0", "\xE2\x82", "\xF0\x9F", "\xF1\x80\x80",
    "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
    "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF",
    "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFE", "\xFF", "\x80", "\xBF",
    "\xC3\x41", "\xE2\x82\x41", "\xF0\x9F\x98\x41", "\xC3\xA9\xA9"};
const char *const kCutUtf8[] = {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98"};

TEST(UtfTranscodeTest, GeneratedTextWithABadSequenceAnywhere) {
  std::mt19937 rng(2026);
  for (int mix = 0; mix < kMixes; ++mix) {
    for (size_t size : Sizes()) {
      const Text t = MakeText(&rng, size, mix);
      const std::string what = "mix " + std::to_string(mix) + ", " +
                               std::to_string(t.utf8.size()) + " bytes";
      ASSERT_TRUE(EveryLevelGives(t.utf8, "valid:" + Units(t.utf16), what));
      ASSERT_TRUE(EveryLevelGives16(Units(t.utf16), "valid:" + t.utf8, what));
      // A cut sequence at the very end, and an unpaired surrogate there.
      for (const char *cut : kCutUtf8)
        ASSERT_TRUE(EveryLevelGives(t.utf8 + cut, "invalid", what + " + cut"));
      for (uint16_t lone : {0xD800, 0xDBFF, 0xDC00, 0xDFFF}) {
        std::vector<uint16_t> u = t.utf16;
        u.push_back(lone);
        ASSERT_TRUE(EveryLevelGives16(Units(u), "invalid", what + " + lone surrogate"));
      }
    }
  }
  // Each bad sequence, and each kind of unpaired surrogate, at every character edge of
  // texts that span a few blocks.
  for (int mix = 0; mix < kMixes; ++mix) {
    const Text t = MakeText(&rng, 160, mix);
    std::vector<size_t> edges8, edges16;
    for (size_t at = 0; at <= t.utf8.size(); ++at) {
      if (at == t.utf8.size() || (static_cast<unsigned char>(t.utf8[at]) & 0xC0) != 0x80)
        edges8.push_back(at);
    }
    for (size_t at = 0; at <= t.utf16.size(); ++at) {
      if (at == t.utf16.size() || (t.utf16[at] & 0xFC00) != 0xDC00) edges16.push_back(at);
    }
    for (const char *bad : kBadUtf8) {
      for (size_t at : edges8) {
        std::string s = t.utf8;
        s.insert(at, bad);
        ASSERT_TRUE(EveryLevelGives(s, "invalid", "bad sequence at " + std::to_string(at)));
      }
    }
    const std::vector<std::vector<uint16_t>> lone = {{0xD800}, {0xDBFF}, {0xDC00}, {0xDFFF},
                                                      {0xDC00, 0xD800}, {0xD800, 0xD800}};
    for (const auto &bad : lone) {
      for (size_t at : edges16) {
        std::vector<uint16_t> u = t.utf16;
        u.insert(u.begin() + static_cast<std::ptrdiff_t>(at), bad.begin(), bad.end());
        ASSERT_TRUE(EveryLevelGives16(Units(u), "invalid", "surrogate at " + std::to_string(at)));
      }
    }
  }
}

// The length-only pass works through the text in blocks: characters, bad sequences
// and runs of continuation bytes placed across each block edge.
TEST(UtfTranscodeTest, LengthAgreesWithConversionAcrossItsBlockEdges) {
  std::vector<std::string> pieces = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                     "\x80\x80\x80", "\x80\x80\x80\x80", "\xE2\x82",
                                     "\xC3\xA9\xA9"};
  for (const char *bad : kBadUtf8) pieces.push_back(bad);
  for (const std::string &piece : pieces) {
    for (size_t edge : {2048, 4096}) {
      for (size_t at = edge - 5; at <= edge + 1; ++at) {
        std::string s(edge + 100, 'a');
        s.replace(at, piece.size(), piece);
        const auto *in = reinterpret_cast<const unsigned char *>(s.data());
        const int32_t n = static_cast<int32_t>(s.size());
        std::vector<uint16_t> units(s.size());
        const int32_t want = qxj::Utf8ToUtf16With(SimdLevel::kPlain, in, n, units.data());
        for (SimdLevel level : Levels())
          ASSERT_EQ(qxj::Utf8ToUtf16LengthWith(level, in, n), want)
              << qxj::SimdLevelName(level) << ", piece of " << piece.size() << " bytes at " << at;
      }
    }
  }
}

// `bytes` in a block whose last byte touches a page no one may read: a kernel that reads
// even one byte past its input crashes on the spot, in any build.
class GuardedInput {
 public:
  explicit GuardedInput(const std::string &bytes)
      : size_(bytes.size()), block_(qxjhost::AllocateGuarded(size_, qxjhost::Guard::kAfter)) {
    if (block_ != nullptr && size_ != 0) std::memcpy(block_, bytes.data(), size_);
  }
  ~GuardedInput() {
    if (block_ != nullptr) qxjhost::FreeGuarded(block_, size_, qxjhost::Guard::kAfter);
  }
  GuardedInput(const GuardedInput &) = delete;
  GuardedInput &operator=(const GuardedInput &) = delete;
  const unsigned char *data() const { return block_; }

 private:
  size_t size_;
  unsigned char *block_;
};

// A sequence cut by the end of the input, against the guard page, at every level and
// after text of every length up to a few blocks: the conversion and the check say
// invalid, the ASCII test says no, and none of them reads the byte the lead announces.
// A high surrogate cut off at the end of UTF-16 likewise.
TEST(UtfTranscodeTest, SequenceCutAtAGuardedEndIsInvalidAndReadsNoFurther) {
  std::mt19937 rng(17);
  for (int mix = 0; mix < kMixes; ++mix) {
    for (size_t size = 0; size <= 100; size += (size < 40 ? 1 : 7)) {
      const Text t = MakeText(&rng, size, mix);
      for (const char *cut : kCutUtf8) {
        const std::string s = t.utf8 + cut;
        GuardedInput in(s);
        ASSERT_NE(in.data(), nullptr);
        const int32_t n = static_cast<int32_t>(s.size());
        std::vector<uint16_t> units(s.size());
        for (SimdLevel level : Levels()) {
          SCOPED_TRACE(std::string(qxj::SimdLevelName(level)) + ", " + std::to_string(n) + " bytes");
          EXPECT_EQ(qxj::Utf8ToUtf16With(level, in.data(), n, units.data()), -1);
          EXPECT_EQ(qxj::Utf8ToUtf16LengthWith(level, in.data(), n), -1);
          EXPECT_FALSE(qxj::IsAsciiBytesWith(level, in.data(), n));
        }
      }
      std::vector<uint16_t> u = t.utf16;
      u.push_back(0xD83D);
      GuardedInput in(Units(u));
      ASSERT_NE(in.data(), nullptr);
      std::vector<unsigned char> out(3 * u.size());
      for (SimdLevel level : Levels()) {
        EXPECT_EQ(qxj::Utf16ToUtf8With(level, reinterpret_cast<const uint16_t *>(in.data()),
                                       static_cast<int32_t>(u.size()), out.data()),
                  -1)
            << qxj::SimdLevelName(level) << ", " << u.size() << " units";
      }
    }
  }
}

// The rule the host's strings follow is the platform converter's: input is valid
// exactly when the converter takes it there and back unchanged, and then the kernel's
// result is the converter's. Generated text with bad pieces now and then.
TEST(UtfTranscodeTest, PlainLoopAgreesWithPlatformConverter) {
  std::mt19937 rng(7);
  int valid8 = 0, invalid8 = 0;
  for (int round = 0; round < 3; ++round) {
    for (size_t size : Sizes()) {
      for (int mix = 0; mix < kMixes; ++mix) {
        std::string s = MakeText(&rng, size, mix).utf8;
        if (round > 0 && !s.empty()) {
          const char *bad = round == 1 ? kBadUtf8[rng() % std::size(kBadUtf8)]
                                       : kCutUtf8[rng() % std::size(kCutUtf8)];
          s.insert(round == 1 ? rng() % s.size() : s.size(), bad);
        }
        std::string utf16, back;
        ASSERT_TRUE(qxjhost::ConvertThroughSystem(s, kEncodingUTF8, kEncodingUTF16, &utf16));
        ASSERT_TRUE(qxjhost::ConvertThroughSystem(utf16, kEncodingUTF16, kEncodingUTF8, &back));
        ExactBytes in(s, 0);
        const std::string got = RunUtf8(SimdLevel::kPlain, in.data(), static_cast<int32_t>(s.size()));
        if (back == s) {
          ++valid8;
          ASSERT_EQ(got, "valid:" + utf16) << qxjtest::FirstDifference(got, "valid:" + utf16);
          // And the way back, which the converter has just made.
          ExactBytes units(utf16, 0);
          ASSERT_EQ(RunUtf16(SimdLevel::kPlain, units.data(), static_cast<int32_t>(utf16.size())),
                    "valid:" + s);
        } else {
          ++invalid8;
          ASSERT_EQ(got, "invalid") << size << " bytes, round " << round;
        }
      }
    }
  }
  EXPECT_GT(valid8, 100);
  EXPECT_GT(invalid8, 100);

  // UTF-16 with unpaired surrogates now and then: valid exactly when it round-trips.
  static const uint16_t pieces[] = {0x41, 0xE9, 0x7FF, 0x800, 0x4E2D, 0xFEFF, 0xFFFF,
                                    0xD83D, 0xDE00, 0xDBFF, 0xDFFF};
  for (size_t size : Sizes()) {
    for (int density : {0, 2, 30}) {
      std::vector<uint16_t> u;
      for (size_t k = 0; k < size; ++k) {
        const int roll = static_cast<int>(rng() % 100);
        if (roll >= density) u.push_back(static_cast<uint16_t>(0x20 + rng() % 0x5F));
        else u.push_back(pieces[rng() % std::size(pieces)]);
      }
      const std::string units = Units(u);
      std::string utf8, back;
      ASSERT_TRUE(qxjhost::ConvertThroughSystem(units, kEncodingUTF16, kEncodingUTF8, &utf8));
      ASSERT_TRUE(qxjhost::ConvertThroughSystem(utf8, kEncodingUTF8, kEncodingUTF16, &back));
      ExactBytes in(units, 0);
      const std::string got =
          RunUtf16(SimdLevel::kPlain, in.data(), static_cast<int32_t>(units.size()));
      ASSERT_EQ(got, back == units ? "valid:" + utf8 : "invalid") << size << " units";
    }
  }
}

}  // namespace
