// Latin-1 and Windows-1252 conversion through the reference host, with the host's
// iconv-based converter as the oracle for every position the sets define.
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Result;
using qxjtest::Str;
using qxjtest::ToHex;
using StringFn = REALstring(REALstring);

struct Charset {
  const char *name;
  uint32_t host_encoding;  // the same set in the host's converter
  const char *encode;
  const char *decode;
};

const Charset kCharsets[] = {
    {"ISO-8859-1", kEncodingLatin1, "EncodingToISO8859QXJ(s as string) as string",
     "DecodingFromISO8859QXJ(s as string) as string"},
    {"Windows-1252", kEncodingWindowsLatin1, "EncodingToCP1252QXJ(s as string) as string",
     "DecodingFromCP1252QXJ(s as string) as string"},
};

using qxjtest::Utf8Of;

// The UTF-16 units as a host string stored in UTF-16 (host order), taken as they are:
// lone surrogates included.
Str Utf16(const std::vector<uint16_t> &units) {
  std::string bytes(units.size() * 2, '\0');
  if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return Str(bytes, kEncodingUTF16);
}

// The oracle's byte for a BMP character, or -1 when the set lacks it.
int OracleByte(const Charset &set, char32_t c) {
  std::string out;
  EXPECT_TRUE(qxjhost::Convert(Utf8Of(c), kEncodingUTF8, set.host_encoding, &out));
  if (out.size() != 1 || (out == "?" && c != U'?')) return -1;
  return static_cast<unsigned char>(out[0]);
}

class CharsetTest : public qxjtest::PluginTest {
 protected:
  StringFn *Encoder(const Charset &set) { return Method<StringFn>(set.encode); }
  StringFn *Decoder(const Charset &set) { return Method<StringFn>(set.decode); }
};

TEST_F(CharsetTest, EncodesTextToBytesLabelledRaw) {
  struct Case {
    const char *text;
    const char *latin1_hex;  // "nil" for a nil result
    const char *cp1252_hex;
  } cases[] = {
      {"\u00E9", "E9", "E9"},
      {"Gr\u00FC\u00DFe", "4772FCDF65", "4772FCDF65"},
      {"a\u20ACb", "6162", "618062"},
      {"\u20AC", "nil", "80"},
      {"\u2013\u201C", "nil", "9693"},
      {"\u0081", "81", "nil"},  // a C1 control: Latin-1 only
      {"\u0178\u0153", "nil", "9F9C"},
      {"x\U0001F600y", "7879", "7879"},  // outside the BMP: both surrogates dropped
      {"\U0001F600", "nil", "nil"},
      {"\u4E2D\u6587", "nil", "nil"},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.text);
    const char *expected[] = {c.latin1_hex, c.cp1252_hex};
    for (int i = 0; i < 2; ++i) {
      Result r = Call(Encoder(kCharsets[i]), s);
      if (std::string(expected[i]) == "nil") {
        EXPECT_TRUE(r.nil()) << kCharsets[i].name << " " << c.text << " " << ToHex(r.bytes());
        continue;
      }
      EXPECT_EQ(ToHex(r.bytes()), expected[i]) << kCharsets[i].name << " " << c.text;
      EXPECT_EQ(r.encoding(), kEncodingRawBytes) << kCharsets[i].name << " " << c.text;
    }
  }
}

TEST_F(CharsetTest, EncoderReadsTextWhateverItsStoredEncoding) {
  // U+0000 is the byte 00 in both sets, never an undefined Windows-1252 position.
  Str nul = Str::Text(std::string("a\0b", 3));
  // RawBytes are read as Mac Roman: 0x8E is e-acute there.
  Str mac = Str::Raw("\x8E");
  Str utf16 = Str::Text("\u00E9\u20AC", kEncodingUTF16);
  Str utf32 = Str::Text("\u00E9\u20AC", kEncodingUTF32);
  Str bom = Utf16({0xFEFF, 0x00E9});
  for (const Charset &set : kCharsets) {
    const bool cp1252 = set.host_encoding == kEncodingWindowsLatin1;
    EXPECT_EQ(ToHex(Call(Encoder(set), nul).bytes()), "610062") << set.name;
    EXPECT_EQ(ToHex(Call(Encoder(set), mac).bytes()), "E9") << set.name;
    EXPECT_EQ(ToHex(Call(Encoder(set), utf16).bytes()), cp1252 ? "E980" : "E9") << set.name;
    EXPECT_EQ(ToHex(Call(Encoder(set), utf32).bytes()), cp1252 ? "E980" : "E9") << set.name;
    EXPECT_EQ(ToHex(Call(Encoder(set), bom).bytes()), "E9") << set.name;
  }
}

// Every UTF-16 unit but 0, in order, in one string: the result is the oracle's byte
// for each unit the set holds, and nothing for the rest (surrogate halves included).
TEST_F(CharsetTest, EncoderAgreesWithOracleOnEveryUnit) {
  std::vector<uint16_t> units;
  for (uint32_t u = 1; u <= 0xFFFF; ++u) units.push_back(static_cast<uint16_t>(u));
  Str all = Utf16(units);
  for (const Charset &set : kCharsets) {
    std::string expected;
    for (uint32_t u = 1; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const int b = OracleByte(set, u);
      if (b >= 0) expected += static_cast<char>(b);
    }
    Result r = Call(Encoder(set), all);
    EXPECT_EQ(ToHex(r.bytes()), ToHex(expected)) << set.name;
    // Each set holds 255 characters besides U+0000, Windows-1252 five fewer.
    EXPECT_EQ(r.bytes().size(), set.host_encoding == kEncodingLatin1 ? 255u : 250u)
        << set.name;
  }
}

// The UTF-16 units of a text, astral characters as surrogate pairs.
std::vector<uint16_t> UnitsOf(const std::u32string &text) {
  std::vector<uint16_t> units;
  for (char32_t c : text) {
    if (c < 0x10000) {
      units.push_back(static_cast<uint16_t>(c));
    } else {
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return units;
}

// A UTF-8 argument is encoded from its own bytes, a UTF-16 one from its units: the same
// text stored either way gives the same result, nil included.
TEST_F(CharsetTest, EncoderGivesTheSameForUTF8AndUTF16Input) {
  std::vector<std::pair<std::string, std::u32string>> texts;
  std::u32string latin1, extras, bmp;
  for (char32_t c = 0; c <= 0xFF; ++c) latin1 += c;
  texts.push_back({"U+0000..U+00FF", latin1});
  texts.push_back({"U+00FF..U+0000", std::u32string(latin1.rbegin(), latin1.rend())});
  // The characters Windows-1252 has in 0x80..0x9F, each between the code points beside
  // it, which neither set has.
  for (char32_t c : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                     0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178}) {
    extras += {c - 1, c, c + 1};
  }
  texts.push_back({"Windows-1252 extras", extras});
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) bmp += c;
  }
  texts.push_back({"every BMP character", bmp});
  texts.push_back({"unmapped BMP", U"\u0100\u07FF\u0800\u3042\uFEFF\uFFFD\uFFFF\uD7FF\uE000"});
  texts.push_back({"astral", U"\U00010000\U0001F600\U0010FFFF"});
  texts.push_back({"astral in text", U"a\U0001F600\u00E9\U00010000\u0080b"});
  texts.push_back({"NUL", std::u32string(1, 0)});
  texts.push_back({"NULs in text", std::u32string(U"a\0\0\u00E9\0", 5)});
  texts.push_back({"C1 only", U"\u0080\u0085\u009F"});
  // A character of each kind at and around the vector block edges, after ASCII and
  // after accented Latin, and a last lead at the end.
  for (const char32_t *c : {U"\u00E9", U"\u0080", U"\u009F", U"\u00A0", U"\u20AC",
                            U"\u3042", U"\U0001F600"}) {
    for (int k : {14, 15, 16, 17, 30, 31, 32, 33, 63, 64}) {
      texts.push_back({"ASCII " + std::to_string(k) + " then U+" + ToHex(Utf8Of(c[0])),
                       std::u32string(static_cast<size_t>(k), U'x') + c + U"yz\u00FC"});
      std::u32string accented;
      for (int j = 0; j < k; ++j) accented += j % 3 == 0 ? U'\u00E4' : U'e';
      texts.push_back({"accented " + std::to_string(k) + " then U+" + ToHex(Utf8Of(c[0])),
                       accented + c + U"\u00DF"});
      texts.push_back({"ASCII " + std::to_string(k) + " ending in U+" + ToHex(Utf8Of(c[0])),
                       std::u32string(static_cast<size_t>(k), U'x') + c});
    }
  }
  for (const Charset &set : kCharsets) {
    for (const auto &[what, text] : texts) {
      std::string utf8;
      for (char32_t c : text) utf8 += Utf8Of(c);
      Str as_utf8(utf8, kEncodingUTF8);
      Result from_bytes = Call(Encoder(set), as_utf8);
      Result from_units = Call(Encoder(set), Utf16(UnitsOf(text)));
      EXPECT_EQ(from_bytes.nil(), from_units.nil()) << set.name << ", " << what;
      EXPECT_EQ(ToHex(from_bytes.bytes()), ToHex(from_units.bytes())) << set.name << ", " << what;
      if (!from_bytes.nil()) {
        EXPECT_EQ(from_bytes.encoding(), from_units.encoding()) << set.name << ", " << what;
      }
    }
  }
}

TEST_F(CharsetTest, DecodesEveryByteToOneCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Str s = Str::Raw(all);
  for (const Charset &set : kCharsets) {
    std::string expected;
    for (int b = 0; b < 256; ++b) {
      std::string one;
      ASSERT_TRUE(qxjhost::Convert(std::string(1, static_cast<char>(b)), set.host_encoding,
                                   kEncodingUTF8, &one));
      // A byte the oracle cannot decode is one of the five undefined Windows-1252
      // positions; it comes out as U+0000.
      if (one == "\xEF\xBF\xBD") {
        EXPECT_EQ(set.host_encoding, kEncodingWindowsLatin1) << b;
        EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
        one = std::string(1, '\0');
      }
      expected += one;
    }
    Result r = Call(Decoder(set), s);
    EXPECT_EQ(r.encoding(), kEncodingUTF8) << set.name;
    EXPECT_EQ(ToHex(r.bytes()), ToHex(expected)) << set.name;
  }
}

TEST_F(CharsetTest, DecoderTakesBytesAsStored) {
  struct Case {
    std::string bytes;
    uint32_t encoding;
    const char *latin1_utf8_hex;
    const char *cp1252_utf8_hex;
  } cases[] = {
      {"\x80\x81", kEncodingRawBytes, "C280C281", "E282AC00"},
      {"\x80", kEncodingRawBytes, "C280", "E282AC"},
      {"\xC3\xA9", kEncodingUTF8, "C383C2A9", "C383C2A9"},  // UTF-8 e-acute read as two bytes
      {std::string("A\0", 2), kEncodingUTF16, "4100", "4100"},
      {"\x9F", kEncodingASCII, "C29F", "C5B8"},
  };
  for (const Case &c : cases) {
    Str s(c.bytes, c.encoding);
    EXPECT_EQ(ToHex(Call(Decoder(kCharsets[0]), s).bytes()), c.latin1_utf8_hex);
    EXPECT_EQ(ToHex(Call(Decoder(kCharsets[1]), s).bytes()), c.cp1252_utf8_hex);
  }
}

TEST_F(CharsetTest, NilAndEmptyGiveNil) {
  Str nil;
  Str empty_text = Str::Text("");
  Str empty_raw = Str::Raw("");
  Str only_bom = Utf16({0xFEFF});
  for (const Charset &set : kCharsets) {
    for (StringFn *fn : {Encoder(set), Decoder(set)}) {
      EXPECT_TRUE(Call(fn, nil).nil()) << set.name;
      EXPECT_TRUE(Call(fn, empty_text).nil()) << set.name;
      EXPECT_TRUE(Call(fn, empty_raw).nil()) << set.name;
    }
    EXPECT_TRUE(Call(Encoder(set), only_bom).nil()) << set.name;
  }
}

TEST_F(CharsetTest, FailedBuildGivesNilAndReleasesEverything) {
  Str text = Str::Text("caf\u00E9");
  qxjhost::config().fail_build_string = true;
  for (const Charset &set : kCharsets) {
    EXPECT_TRUE(Call(Encoder(set), text).nil()) << set.name;
    EXPECT_TRUE(Call(Decoder(set), text).nil()) << set.name;
  }
}

// Generated inputs, longer than the decoder's first block and of odd and even length:
// the oracle decodes the same bytes, and encoding the result gives the bytes back.
TEST_F(CharsetTest, GeneratedBytesMatchOracleAndRoundTrip) {
  std::mt19937 rng(1252);
  for (const Charset &set : kCharsets) {
    std::vector<unsigned char> defined;
    for (int b = 0; b < 256; ++b) {
      std::string one;
      qxjhost::Convert(std::string(1, static_cast<char>(b)), set.host_encoding, kEncodingUTF8,
                       &one);
      if (one != "\xEF\xBF\xBD") defined.push_back(static_cast<unsigned char>(b));
    }
    ASSERT_EQ(defined.size(), set.host_encoding == kEncodingLatin1 ? 256u : 251u);
    for (int length : {1, 2, 300, 1023, 1024, 1025, 1026, 5000, 5001, 70001}) {
      std::string bytes;
      for (int i = 0; i < length; ++i) bytes += static_cast<char>(defined[rng() % defined.size()]);
      std::string expected;
      ASSERT_TRUE(qxjhost::Convert(bytes, set.host_encoding, kEncodingUTF8, &expected));
      Str s = Str::Raw(bytes);
      Result text = Call(Decoder(set), s);
      ASSERT_EQ(text.bytes(), expected) << set.name << " " << length;
      Result back = Call(Encoder(set), text.get());
      EXPECT_EQ(back.bytes(), bytes) << set.name << " " << length;
    }
  }
}

// Generated texts mixing characters of the set with others: the encoder keeps exactly
// the characters of the set, as the oracle encodes them.
TEST_F(CharsetTest, GeneratedTextMatchesOracle) {
  std::mt19937 rng(8859);
  const char32_t pool[] = {U'A', U'z', U' ', U'\n', U'\u00A0', U'\u00E9', U'\u00FF',
                           U'\u0080', U'\u009D', U'\u0100', U'\u0152', U'\u0192',
                           U'\u02C6', U'\u02DC', U'\u2013', U'\u201E', U'\u20AC',
                           U'\u2122', U'\u2212', U'\u3042', U'\U0001F600', U'\U00010000'};
  for (const Charset &set : kCharsets) {
    for (int length : {1, 17, 1000, 4099}) {
      std::string text, kept;
      for (int i = 0; i < length; ++i) {
        const char32_t c = pool[rng() % (sizeof(pool) / sizeof(pool[0]))];
        text += Utf8Of(c);
        if (c < 0x10000 && OracleByte(set, c) >= 0) kept += Utf8Of(c);
      }
      std::string expected;
      ASSERT_TRUE(qxjhost::Convert(kept, kEncodingUTF8, set.host_encoding, &expected));
      Str s = Str::Text(text);
      Result r = Call(Encoder(set), s);
      EXPECT_EQ(ToHex(r.bytes()), ToHex(expected)) << set.name << " " << length;
      if (!expected.empty()) {
        Result back = Call(Decoder(set), r.get());
        EXPECT_EQ(back.bytes(), kept) << set.name << " " << length;
      }
    }
  }
}

}  // namespace
