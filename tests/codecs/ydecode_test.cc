// yEnc decoding through the reference host, in both forms: the byte rule, escapes,
// a final "=", labels, the out-of-memory exception, and a round trip.
#include <random>
#include <string>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Block;
using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using StringFn = REALstring(REALstring);
using BlockFn = REALmemoryBlock(REALmemoryBlock);

constexpr const char *kStringDecl = "_yDecodeStringQXJ(data as string) as string";
constexpr const char *kBlockDecl = "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock";

class YDecodeTest : public qxjtest::PluginTest {
 protected:
  StringFn *decode_string_ = Method<StringFn>(kStringDecl);
  BlockFn *decode_block_ = Method<BlockFn>(kBlockDecl);

  // Decodes through both forms and checks they agree; returns the string form's bytes.
  std::string DecodeBoth(const std::string &input) {
    Str s = Str::Raw(input);
    qxjtest::Result r = Call(decode_string_, s);
    EXPECT_EQ(r.encoding(), kEncodingRawBytes);
    Block m(input);
    Block b = Call(decode_block_, m);
    EXPECT_FALSE(b.nil());
    EXPECT_TRUE(b.bytes() == r.bytes());
    return r.bytes();
  }
};

TEST_F(YDecodeTest, DecodesPlainBytesAndEscapes) {
  struct Case {
    std::string input_hex;
    std::string expected_hex;
  } cases[] = {
      {"72 8F 96 96 99", "48 65 6C 6C 6F"},  // "Hello"
      {"3D 6A", "00"},
      {"3D 7D", "13"},
      {"2A", "00"},
      {"00", "D6"},  // below 42 wraps
      {"0A 0D", "E0 E3"},  // line breaks are data too
      {"3D 6A 2B", "00 01"},
      {"3D 3D", "D3"},  // an escaped "="
      {"3D 3D 3D", "D3 96"},
      {"41 3D 6A 41 3D 6A 41", "17 00 17 00 17"},
      {"FF 29", "D5 FF"},
      // An escape whose byte lies in the next block of sixteen.
      {"2A2A2A2A2A2A2A2A 2A2A2A2A2A2A2A3D 6A2B", "0000000000000000 00000000000000 00 01"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DecodeBoth(FromHex(c.input_hex)), FromHex(c.expected_hex)) << c.input_hex;
  }
}

TEST_F(YDecodeTest, FinalEqualsSignReadsNothingPastTheInput) {
  // Non-zero bytes after the text must not be taken as the escaped byte.
  qxjhost::config().tail = {0x6A, 0x6A, 0x6A, 0x6A};
  EXPECT_EQ(DecodeBoth("="), FromHex("96"));
  EXPECT_EQ(DecodeBoth(FromHex("72 8F 3D")), FromHex("48 65 96"));
  // Also where whole blocks of sixteen are decoded at once.
  for (size_t plain : {15u, 31u, 40u}) {
    EXPECT_EQ(DecodeBoth(std::string(plain, '\x2A') + "="),
              std::string(plain, '\0') + "\x96")
        << plain;
  }
}

TEST_F(YDecodeTest, StringFormReadsStoredBytesAndLabelsThemRawBytes) {
  // Tagged UTF-8 although it is not valid UTF-8: the bytes are read as they are.
  Str utf8("\x72\x8F", kEncodingUTF8);
  qxjtest::Result r = Call(decode_string_, utf8);
  EXPECT_EQ(r.bytes(), "He");
  EXPECT_EQ(r.encoding(), kEncodingRawBytes);
  Str utf16 = Str::Text("r", kEncodingUTF16);  // 72 00
  qxjtest::Result r16 = Call(decode_string_, utf16);
  EXPECT_EQ(r16.bytes(), FromHex("48 D6"));
  EXPECT_EQ(r16.encoding(), kEncodingRawBytes);
}

TEST_F(YDecodeTest, NilAndEmptyGiveNil) {
  Str nil;
  Str empty = Str::Raw("");
  Block nil_block;
  Block empty_block("");
  EXPECT_TRUE(Call(decode_string_, nil).nil());
  EXPECT_TRUE(Call(decode_string_, empty).nil());
  EXPECT_TRUE(Call(decode_block_, nil_block).nil());
  EXPECT_TRUE(Call(decode_block_, empty_block).nil());
  EXPECT_FALSE(qxjhost::TakeException().has_value());
}

TEST_F(YDecodeTest, BlockTheHostCannotMakeRaisesOutOfMemory) {
  // Six input bytes with one escape: the message names the five decoded bytes.
  Block m(FromHex("72 8F 96 3D 96 99"));
  qxjhost::config().fail_new_memory_block = true;
  EXPECT_TRUE(Call(decode_block_, m).nil());
  std::optional<qxjhost::RaisedException> e = qxjhost::TakeException();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->class_name, "OutOfMemoryException");
  EXPECT_EQ(e->message, "Failed to allocate a memoryblock with 5 bytes in size.");

  // The string form raises nothing when the host cannot build its result.
  qxjhost::config().fail_new_memory_block = false;
  Str s = Str::Raw("abc");
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(decode_string_, s).nil());
  EXPECT_FALSE(qxjhost::TakeException().has_value());
}

TEST_F(YDecodeTest, HostWithoutNewMemoryBlockRaisesOutOfMemory) {
  qxjhost::config().hidden = {"newMemoryBlock"};
  std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  BlockFn *decode = plugin->Get<BlockFn>(kBlockDecl);
  ASSERT_NE(decode, nullptr);
  Block m("\x72");
  EXPECT_TRUE(Call(decode, m).nil());
  std::optional<qxjhost::RaisedException> e = qxjhost::TakeException();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->class_name, "OutOfMemoryException");
  EXPECT_EQ(e->message, "Failed to allocate a memoryblock with 1 bytes in size.");
}

TEST_F(YDecodeTest, DecodesWhatAnEncoderWrote) {
  auto encode = [](const std::string &bytes) {
    std::string out;
    for (char c : bytes) {
      const unsigned char e = static_cast<unsigned char>(c + 42);
      if (e == 0x00 || e == 0x0A || e == 0x0D || e == 0x3D) {
        out += '=';
        out += static_cast<char>(e + 64);
      } else {
        out += static_cast<char>(e);
      }
    }
    return out;
  };
  std::mt19937 rng(42);
  for (int length : {1, 15, 16, 17, 1000, 1 << 20}) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char &c : bytes) c = static_cast<char>(rng());
    EXPECT_TRUE(DecodeBoth(encode(bytes)) == bytes) << length;
  }
  // Escapes only.
  EXPECT_TRUE(DecodeBoth(encode(std::string(1000, '\x13'))) == std::string(1000, '\x13'));
}

TEST_F(YDecodeTest, FinalEqualsSignAfterWholeBlocksOfEveryWidth) {
  // The vector loops stop 17 or 33 bytes before the end; a final "=" just past any
  // of their blocks must still decode as 0x96, with the host's bytes after the text.
  qxjhost::config().tail = {0x6A, 0x3D, 0x6A, 0x3D};
  for (size_t plain = 1; plain <= 70; ++plain) {
    EXPECT_EQ(DecodeBoth(std::string(plain, '\x2B') + "="), std::string(plain, '\x01') + "\x96")
        << plain;
    // An escape whose byte is the last one.
    EXPECT_EQ(DecodeBoth(std::string(plain, '\x2B') + "=\x6A"), std::string(plain, '\x01') + '\0')
        << plain;
  }
}

}  // namespace
