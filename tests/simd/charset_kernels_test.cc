// The charset-to-UTF-8 kernel at every level against its plain loop, and the plain loop
// against the host's converter reading the same bytes; the UTF-8-to-charset kernel at
// every level against its plain loop, on any bytes and on valid text.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/charset_encode_kernels.h"
#include "codecs/charset_kernels.h"
#include "host/host.h"
#include "tests/simd/kernel_equivalence.h"
#include "tests/support/plugin_test.h"

namespace {

using qxj::SimdLevel;
using qxjtest::ExactBytes;
using qxjtest::GuardedOutput;
using qxjtest::KernelRow;

KernelRow Row(std::string name, const qxj::CharsetUtf8Table &table, unsigned seed) {
  // ASCII between the bytes that take the table: C1 positions (three bytes in
  // Windows-1252), the undefined ones, and the top of the range.
  KernelRow row{std::move(name), "az09 \x01\x7F", std::string("\x80\x81\x8D\x9F\xA0\xC3\xFF\x00", 8),
                seed, [&table](SimdLevel level, const unsigned char *in, int32_t n) {
                  GuardedOutput out(qxj::CharsetToUtf8Bound(table, n));
                  return out.Take(qxj::CharsetToUtf8With(level, table, in, n, out.data()));
                }};
  row.extra_sizes = {70001};
  return row;
}

using qxjtest::Utf8Of;

// The characters of the valid-text rows, each chosen by one input byte: 0..10 are what
// the vector blocks take (ASCII, U+0000, and U+0080..U+00FF at both ends of C2 and
// C3, the C1 range among them), 11..22 the others: the Windows-1252 extras and their
// neighbours, other scripts (leads E0 and E3), the ends of the two- and three-byte
// ranges, astral characters.
constexpr char32_t kPieces[] = {
    U'a',      U' ',      U'\0',     U'\u00E9', U'\u00A9',     U'\u0080',     U'\u009F',  U'\u00A0',
    U'\u00BF', U'\u00C0', U'\u00FF', U'\u0100', U'\u0152',     U'\u07FF',     U'\u20AC',  U'\u2122',
    U'\uFFFF', U'\u0161', U'\u0800', U'\u0915', U'\U00010000', U'\U0010FFFF', U'\u3042'};

// UTF-8 to charset bytes on any bytes: C2/C3 pairs made by runs of special bytes, other
// leads (overlong E0 forms among them), stray continuations, sequences cut by the end
// of the input.
KernelRow EncodeRow(std::string name, const qxj::CharsetByteIndex &index, unsigned seed) {
  return {std::move(name), std::string("az0 \x01\x7F\x00", 7),
          "\xC2\xC3\x80\x9F\xA0\xBF\xC0\xC5\xDF\xE0\xE2\xEF\xF0\xF4\xF8\xFF", seed,
          [&index](SimdLevel level, const unsigned char *in, int32_t n) {
            GuardedOutput out(qxj::Utf8ToCharsetBound(n));
            return out.Take(qxj::Utf8ToCharsetWith(level, index, in, n, out.data()));
          }};
}

// The same on valid UTF-8: each input byte becomes one of kPieces, in a block that
// ends right after the text and starts as misaligned as the input did.
KernelRow EncodeTextRow(std::string name, const qxj::CharsetByteIndex &index, unsigned seed) {
  KernelRow row{std::move(name), std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 11),
                "\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16", seed,
                [&index](SimdLevel level, const unsigned char *in, int32_t n) {
                  std::string text;
                  for (int32_t k = 0; k < n; ++k) text += Utf8Of(kPieces[in[k] % std::size(kPieces)]);
                  ExactBytes exact(text, reinterpret_cast<uintptr_t>(in) % 16);
                  const int32_t length = static_cast<int32_t>(text.size());
                  GuardedOutput out(qxj::Utf8ToCharsetBound(length));
                  return out.Take(qxj::Utf8ToCharsetWith(level, index, exact.data(), length, out.data()));
                }};
  row.extra_sizes = {30001};
  return row;
}

TEST(CharsetKernelTest, EveryLevelMatchesThePlainLoop) {
  qxjtest::ExpectEveryLevelMatchesPlain(
      {Row("ISO-8859-1 to UTF-8", qxj::kISO8859Utf8, 8859),
       Row("Windows-1252 to UTF-8", qxj::kCP1252Utf8, 1252),
       EncodeRow("UTF-8 bytes to ISO-8859-1", qxj::kISO8859Index, 88591),
       EncodeRow("UTF-8 bytes to Windows-1252", qxj::kCP1252Index, 12521),
       EncodeTextRow("UTF-8 text to ISO-8859-1", qxj::kISO8859Index, 88592),
       EncodeTextRow("UTF-8 text to Windows-1252", qxj::kCP1252Index, 12522)});
}

// A character cut short by the next character, placed across every block edge: each
// level must resume where the plain loop does, which takes the bytes after the lead
// whatever they are.
TEST(CharsetKernelTest, CutCharactersAcrossBlockEdgesMatchThePlainLoop) {
  const std::string leads = "\xC2\xC3\xC5\xD0\xE0\xE2\xE6\xF0\xF4";
  std::vector<std::string> inputs;
  for (char lead : leads) {
    for (int conts = 0; conts <= 3; ++conts) {
      for (int at = 10; at <= 34; ++at) {
        for (const char *after : {"bcdefghijklmnopqrstuvwxyz0123456789", "\xC3\xA9xyz\xC2\xA0"}) {
          std::string s(static_cast<size_t>(at), 'a');
          s += lead;
          s.append(static_cast<size_t>(conts), '\xA9');
          s += after;
          s += std::string(40, 'z');
          inputs.push_back(s);
        }
      }
    }
  }
  for (const qxj::CharsetByteIndex *index : {&qxj::kISO8859Index, &qxj::kCP1252Index}) {
    for (const std::string &input : inputs) {
      const int32_t n = static_cast<int32_t>(input.size());
      ExactBytes in(input, 0);
      auto run = [&](SimdLevel level) {
        GuardedOutput out(qxj::Utf8ToCharsetBound(n));
        return out.Take(qxj::Utf8ToCharsetWith(level, *index, in.data(), n, out.data()));
      };
      const std::string want = run(SimdLevel::kPlain);
      for (SimdLevel level : qxjtest::SupportedLevels()) {
        const std::string got = run(level);
        ASSERT_EQ(got, want) << qxj::SimdLevelName(level) << ": " << qxjtest::FirstDifference(got, want);
      }
    }
  }
}

// Every byte once: what the host's converter writes for it, except that the five
// undefined Windows-1252 bytes are U+0000 (the plugin's choice), not U+FFFD.
TEST(CharsetKernelTest, PlainLoopWritesTheConvertersSequences) {
  const struct {
    const qxj::CharsetUtf8Table &table;
    uint32_t encoding;
  } sets[] = {{qxj::kISO8859Utf8, kEncodingLatin1}, {qxj::kCP1252Utf8, kEncodingWindowsLatin1}};
  for (const auto &set : sets) {
    EXPECT_EQ(set.table.widest, set.encoding == kEncodingLatin1 ? 2 : 3);
    for (int b = 0; b < 256; ++b) {
      std::string want;
      const std::string one(1, static_cast<char>(b));
      ASSERT_TRUE(qxjhost::Convert(one, set.encoding, kEncodingUTF8, &want));
      if (want == "\xEF\xBF\xBD") want = std::string(1, '\0');
      const unsigned char in = static_cast<unsigned char>(b);
      GuardedOutput out(qxj::CharsetToUtf8Bound(set.table, 1));
      EXPECT_EQ(out.Take(qxj::CharsetToUtf8With(SimdLevel::kPlain, set.table, &in, 1, out.data())),
                want)
          << set.encoding << " byte " << b;
    }
  }
}

}  // namespace
