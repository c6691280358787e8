// URL codec through the reference host: the escape set, the options for space and
// plus, malformed escapes, the end of the input, and round trips.
#include <random>
#include <string>
#include <vector>

#include "tests/models/url_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using StringFn = REALstring(REALstring);
using OptionsFn = REALstring(REALstring, int32_t);

// Random strings over `alphabet`, of every length up to max_length and a few longer.
std::vector<std::string> MixedInputs(const std::string &alphabet, int max_length,
                                     unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> inputs;
  for (int length = 1; length <= max_length; ++length) {
    std::string s(static_cast<size_t>(length), '\0');
    for (char &c : s) c = alphabet[rng() % alphabet.size()];
    inputs.push_back(std::move(s));
  }
  return inputs;
}

class UrlCodecTest : public qxjtest::PluginTest {
 protected:
  StringFn *encode1_ = Method<StringFn>("EncodingToURLQXJ(s as string) as string");
  OptionsFn *encode2_ =
      Method<OptionsFn>("EncodingToURLQXJ(s as string, options as integer) as string");
  StringFn *decode1_ = Method<StringFn>("DecodingFromURLQXJ(s as string) as string");
  OptionsFn *decode2_ =
      Method<OptionsFn>("DecodingFromURLQXJ(s as string, options as integer) as string");
};

TEST_F(UrlCodecTest, OptionsChooseSpaceAndPlus) {
  struct Case {
    int32_t options;
    std::string expected;
  } cases[] = {
      {0, "a%20b+c"},
      {1, "a+b%2Bc"},
      {2, "a%20b%2Bc"},
      {3, "a%20b+c"},
      // Only the two lowest bits count.
      {5, "a+b%2Bc"},
      {6, "a%20b%2Bc"},
      {-1, "a%20b+c"},
      {-4, "a%20b+c"},
      {INT32_MIN + 1, "a+b%2Bc"},
  };
  Str s = Str::Text("a b+c");
  for (const Case &c : cases) {
    qxjtest::Result r = Call(encode2_, s, c.options);
    EXPECT_EQ(r.bytes(), c.expected) << c.options;
    EXPECT_EQ(r.encoding(), kEncodingASCII) << c.options;
  }
  EXPECT_EQ(Call(encode1_, s).bytes(), "a%20b+c");
}

TEST_F(UrlCodecTest, EncodesEverythingButTheSafeSet) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"ABCXYZabcxyz0189!*-.@_", "ABCXYZabcxyz0189!*-.@_"},
      {"\"#$%&'(),/:;<=>?[\\]^`{|}~",
       "%22%23%24%25%26%27%28%29%2C%2F%3A%3B%3C%3D%3E%3F%5B%5C%5D%5E%60%7B%7C%7D%7E"},
      {"\n", "%0A"},
      {std::string(1, '\0'), "%00"},
      {"\x7F\x80\xFF", "%7F%80%FF"},
      {"\xC3\xA9", "%C3%A9"},  // é in UTF-8
      {"\xE9", "%E9"},         // é in one byte
      {"\xab\xcd", "%AB%CD"},  // upper-case digits above 127 too
  };
  for (const Case &c : cases) {
    Str s = Str::Raw(c.bytes);
    EXPECT_EQ(Call(encode2_, s, 0).bytes(), c.expected) << c.expected;
  }
  // The bytes as stored: UTF-16 "A" is the two bytes 41 00.
  Str utf16 = Str::Text("A", kEncodingUTF16);
  EXPECT_EQ(Call(encode1_, utf16).bytes(), "A%00");
}

TEST_F(UrlCodecTest, DecodesEscapesByTheDigitRule) {
  struct Case {
    std::string text;
    int32_t options;
    std::string expected_hex;
  } cases[] = {
      {"%41%4a%4A", 0, "414A4A"},
      {"%C3%A9", 0, "C3A9"},
      {"%zz", 0, "00"},
      {"%G1", 0, "01"},
      {"%%41", 0, "04 31"},   // the second "%" is a digit of the first escape
      {"abc%", 0, "616263 00"},
      {"abc%4", 0, "616263 40"},
      {"%", 0, "00"},
      {"a+b", 0, "612B62"},
      {"a+b", 1, "612062"},
      {"a+b", 2, "612B62"},
      {"a+b", 3, "612062"},
      {"a+b", -1, "612062"},
      {"a+b", 4, "612B62"},
      {"%2B+%20", 1, "2B2020"},  // an escaped plus stays a plus
      {"plain text.", 0, "706C61696E20746578742E"},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.text);
    qxjtest::Result r = Call(decode2_, s, c.options);
    EXPECT_EQ(r.bytes(), FromHex(c.expected_hex)) << c.text << " " << c.options;
    EXPECT_EQ(r.encoding(), kEncodingRawBytes) << c.text;
  }
  Str plus = Str::Text("a+b%2b");
  EXPECT_EQ(Call(decode1_, plus).bytes(), "a+b+");
}

TEST_F(UrlCodecTest, EscapeAtTheEndReadsNothingPastTheInput) {
  // Whatever the host keeps after the text must not become a digit.
  qxjhost::config().tail = {'4', '1', '4', '1'};
  struct Case {
    std::string text;
    std::string expected_hex;
  } cases[] = {{"abc%", "616263 00"}, {"abc%4", "616263 40"}, {"%", "00"}};
  for (const Case &c : cases) {
    Str s = Str::Raw(c.text);
    EXPECT_EQ(Call(decode2_, s, 0).bytes(), FromHex(c.expected_hex)) << c.text;
  }
}

TEST_F(UrlCodecTest, LongMixedInputsMatchAPlainEncoder) {
  // Prose, mostly letters with the neighbours of every unchanged range now and then,
  // an even mix, and mostly escapes.
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string alphabets[] = {
      "etaoin shrdlu ",
      letters + letters + "0123456789!*-.@_ +/,:`{[~%\x7F\xC1\xE1" + std::string(1, '\0'),
      "ab09-! +%~\xE9\x00/",
      "%&+ \x80\xFF~a",
  };
  unsigned seed = 1;
  for (const std::string &alphabet : alphabets) {
    for (const std::string &bytes : MixedInputs(alphabet, 300, seed++)) {
      Str s = Str::Raw(bytes);
      for (int32_t options : {0, 1, 2, 3}) {
        ASSERT_EQ(Call(encode2_, s, options).bytes(), qxjmodel::EncodeUrl(bytes, options))
            << qxjtest::ToHex(bytes) << " options " << options;
      }
    }
  }
}

TEST_F(UrlCodecTest, LongMixedInputsMatchAPlainDecoder) {
  // Escapes next to escapes, malformed ones, and escapes across any boundary.
  const std::string alphabets[] = {
      "abcdefghijklmnopqrstuvwxyz%4F",
      "%+a4F1z ",
      "%%%4a",
  };
  unsigned seed = 100;
  for (const std::string &alphabet : alphabets) {
    for (const std::string &text : MixedInputs(alphabet, 300, seed++)) {
      Str s = Str::Raw(text);
      for (int32_t options : {0, 1}) {
        ASSERT_EQ(Call(decode2_, s, options).bytes(), qxjmodel::DecodeUrl(text, options))
            << text << " options " << options;
      }
    }
  }
}

TEST_F(UrlCodecTest, NilAndEmptyGiveNil) {
  Str nil;
  Str empty = Str::Text("");
  for (int32_t options : {0, 1}) {
    EXPECT_TRUE(Call(encode2_, nil, options).nil());
    EXPECT_TRUE(Call(encode2_, empty, options).nil());
    EXPECT_TRUE(Call(decode2_, nil, options).nil());
    EXPECT_TRUE(Call(decode2_, empty, options).nil());
  }
  EXPECT_TRUE(Call(encode1_, nil).nil());
  EXPECT_TRUE(Call(encode1_, empty).nil());
  EXPECT_TRUE(Call(decode1_, nil).nil());
  EXPECT_TRUE(Call(decode1_, empty).nil());
}

TEST_F(UrlCodecTest, RoundTripsWithMatchingOptions) {
  std::mt19937 rng(99);
  for (int length : {1, 2, 3, 17, 1000, 65537, 1 << 20}) {
    // Random bytes, with spaces, pluses and percent signs made common.
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char &c : bytes) {
      const unsigned r = rng() % 320;
      c = r < 256 ? static_cast<char>(r) : " +%"[r % 3];
    }
    Str s = Str::Raw(bytes);
    for (int32_t options : {0, 1, 2}) {
      qxjtest::Result encoded = Call(encode2_, s, options);
      ASSERT_FALSE(encoded.nil()) << length;
      qxjtest::Result back = Call(decode2_, encoded.get(), options);
      EXPECT_TRUE(back.bytes() == bytes) << length << " options " << options;
    }
  }
  // Options 3 keeps "+" when encoding but reads it as a space.
  Str plus = Str::Raw("a+b");
  qxjtest::Result encoded = Call(encode2_, plus, 3);
  EXPECT_EQ(Call(decode2_, encoded.get(), 3).bytes(), "a b");
}

TEST_F(UrlCodecTest, EscapeAtTheEndAfterWholeBlocksReadsNothingPastTheInput) {
  // The vector loops stop 18 or 34 bytes before the end, so a cut-off escape lands in
  // the tail at every length; the host's bytes after the text must not become digits.
  qxjhost::config().tail = {'4', '1', '%', '4'};
  for (size_t plain = 1; plain <= 70; ++plain) {
    const std::string text(plain, 'a');
    Str one = Str::Raw(text + "%");
    EXPECT_EQ(Call(decode2_, one, 0).bytes(), text + '\0') << plain;
    Str two = Str::Raw(text + "%4");
    EXPECT_EQ(Call(decode2_, two, 0).bytes(), text + '\x40') << plain;
    Str full = Str::Raw(text + "%4a");
    EXPECT_EQ(Call(decode2_, full, 0).bytes(), text + 'J') << plain;
  }
}

}  // namespace
