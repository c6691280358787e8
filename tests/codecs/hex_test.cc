// Hex codec through the reference host: digits, pairing by position, labels, nil.
#include <random>
#include <string>

#include "tests/models/hex_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using StringFn = REALstring(REALstring);

// The fixture looks up both methods by their full declaration strings, and each test gets its own
// fresh pair. The tests pass host strings through Call and check the result's stored bytes, its
// encoding label or its being nil.
class HexCodecTest : public qxjtest::PluginTest {
 protected:
  StringFn *encode_ = Method<StringFn>("EncodingToHexQXJ(s as string) as string");
  StringFn *decode_ = Method<StringFn>("DecodingFromHexQXJ(s as string) as string");
};

// The counter is an int because a char could never reach 256 and the loop would not end.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// The label must not affect the digits: Latin-1 E9 stays "E9", where an encoder that converted to
// UTF-8 first would give "C3A9".
TEST_F(HexCodecTest, EncodesBytesAsStoredInUpperCase) {
  struct Case {
    std::string bytes;
    uint32_t encoding;
    std::string expected;
  } cases[] = {
      {"AB", kEncodingUTF8, "4142"},
      {"\xFF", kEncodingRawBytes, "FF"},
      {std::string(1, '\0'), kEncodingRawBytes, "00"},
      {"\xC3\xA9", kEncodingUTF8, "C3A9"},  // é in UTF-8
      {"\xE9", kEncodingLatin1, "E9"},      // é in one byte
      {std::string("A\0", 2), kEncodingUTF16, "4100"},  // UTF-16 is not converted
      {"xyz!", kEncodingASCII, "78797A21"},  // length not a multiple of four
  };
  for (const Case &c : cases) {
    Str s(c.bytes, c.encoding);
    qxjtest::Result r = Call(encode_, s);
    EXPECT_EQ(r.bytes(), c.expected) << c.expected;
    EXPECT_EQ(r.encoding(), kEncodingASCII) << c.expected;
  }
  // Every byte value, against the test's own digits.
  Str all = Str::Raw(AllBytes());
  EXPECT_EQ(Call(encode_, all).bytes(), qxjtest::ToHex(AllBytes()));
}

// A character that is no hex digit counts as zero and keeps its place, so "G1" is 0 and 1, giving
// 01, and "zz" still yields one byte, 00.
TEST_F(HexCodecTest, DecodesPairsByPosition) {
  struct Case {
    std::string text;
    std::string expected_hex;
  } cases[] = {
      {"414243", "414243"},
      {"4a4B", "4A4B"},        // both cases
      {"41424", "4142"},       // last unpaired digit ignored
      {"41 42", "4104"},       // the space is a zero digit of the second pair
      {"G1", "01"},
      {"1G", "10"},
      {"zz", "00"},
      {"0123456789abcdefABCDEF", "0123456789ABCDEFABCDEF"},
      {"ff\n", "FF"},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.text);
    qxjtest::Result r = Call(decode_, s);
    EXPECT_EQ(r.bytes(), FromHex(c.expected_hex)) << c.text;
    EXPECT_EQ(r.encoding(), kEncodingRawBytes) << c.text;
  }
}

// Each ASCII character is tried as the high digit before '7', then as the low digit after 'c'.
// That makes 512 characters and 256 decoded bytes: "G7" gives 07 and "cG" gives C0.
TEST_F(HexCodecTest, DecodesEveryAsciiCharacterOnBothSidesOfAPair) {
  std::string text;
  for (int c = 0; c < 128; ++c) {
    text += static_cast<char>(c);
    text += '7';
  }
  for (int c = 0; c < 128; ++c) {
    text += 'c';
    text += static_cast<char>(c);
  }
  Str s(text, kEncodingASCII);
  EXPECT_EQ(qxjtest::ToHex(Call(decode_, s).bytes()), qxjtest::ToHex(qxjmodel::DecodeHex(text)));
}

TEST_F(HexCodecTest, DecoderReadsTextNotStoredBytes) {
  // UTF-16 "4142" is eight stored bytes; decoded as text it is two bytes.
  Str utf16 = Str::Text("4142", kEncodingUTF16);
  // Pairing the stored bytes instead would match each digit with a zero byte, giving 40 10 40 20
  // on a little-endian host.
  EXPECT_EQ(Call(decode_, utf16).bytes(), "AB");
  Str utf32 = Str::Text("6869", kEncodingUTF32);
  EXPECT_EQ(Call(decode_, utf32).bytes(), "hi");
}

TEST_F(HexCodecTest, NilEmptyAndShortInputGiveNil) {
  Str nil;
  Str empty = Str::Text("");
  Str one = Str::Text("4");
  EXPECT_TRUE(Call(encode_, nil).nil());
  EXPECT_TRUE(Call(encode_, empty).nil());
  EXPECT_TRUE(Call(decode_, nil).nil());
  EXPECT_TRUE(Call(decode_, empty).nil());
  // A lone digit completes no pair, so there are no bytes to return and the result is nil, not an
  // empty string.
  EXPECT_TRUE(Call(decode_, one).nil());
}

TEST_F(HexCodecTest, HostThatCannotBuildTheResultGivesNil) {
  Str s = Str::Raw("AB");
  Str hex = Str::Text("4142");
  // Set only once both inputs exist, so the failure falls on building the codec's result.
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(encode_, s).nil());
  EXPECT_TRUE(Call(decode_, hex).nil());
}

TEST_F(HexCodecTest, DecodingAnEncodingGivesTheBytesBack) {
  std::mt19937 rng(1234);
  // The short lengths fall on and around multiples of four.
  for (int length : {1, 2, 3, 4, 5, 7, 8, 9, 255, 4096, 100003, 1 << 20}) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char &c : bytes) c = static_cast<char>(rng());
    Str s = Str::Raw(bytes);
    qxjtest::Result hex = Call(encode_, s);
    // A wrong length stops the test here, before the decoder runs.
    ASSERT_EQ(hex.bytes().size(), 2u * bytes.size()) << length;
    qxjtest::Result back = Call(decode_, hex.get());
    // Compared inside EXPECT_TRUE so that a mismatch does not print up to a megabyte of bytes.
    EXPECT_TRUE(back.bytes() == bytes) << length;
  }
}

}  // namespace
