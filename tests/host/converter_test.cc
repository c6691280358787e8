// The host converter's hand-written paths among UTF-8, UTF-16, UTF-32 and ASCII against
// its iconv path, which every test of the plugin has been relying on: the two must agree
// byte for byte, above all on malformed input. On Windows the platform's converter
// hands the Unicode forms to those same paths, so there the fixed expectations and the
// single-byte tables below are what hold it to iconv's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/system_converter.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::FromHex;
using qxjtest::ToHex;

constexpr uint32_t kUnicodeForms[] = {kEncodingUTF8, kEncodingUTF16, kEncodingUTF32,
                                      kEncodingASCII};

std::string Hand(const std::string &in, uint32_t from, uint32_t to) {
  std::string out = "stale";
  EXPECT_TRUE(qxjhost::Convert(in, from, to, &out));
  return out;
}

std::string Iconv(const std::string &in, uint32_t from, uint32_t to) {
  std::string out = "stale";
  EXPECT_TRUE(qxjhost::ConvertThroughSystem(in, from, to, &out));
  return out;
}

// Converts `in` from `from` into each other form both ways; false (with a failure that
// names the pair and the input) at the first disagreement.
bool AgreesEverywhere(const std::string &in, uint32_t from) {
  for (uint32_t to : kUnicodeForms) {
    if (to == from) continue;
    const std::string hand = Hand(in, from, to), iconv = Iconv(in, from, to);
    if (hand != iconv) {
      ADD_FAILURE() << std::hex << from << " -> " << to << ", " << std::dec << in.size()
                    << " bytes: " << ToHex(in.substr(0, 96)) << "\n  hand:  "
                    << ToHex(hand.substr(0, 96)) << "\n  iconv: " << ToHex(iconv.substr(0, 96));
      return false;
    }
  }
  return true;
}

void PutUnit16(std::string *s, uint32_t u) {
  const uint16_t v = static_cast<uint16_t>(u);
  s->append(reinterpret_cast<const char *>(&v), 2);
}
void PutUnit32(std::string *s, uint32_t u) { s->append(reinterpret_cast<const char *>(&u), 4); }

// Host-order bytes from hex written little-endian, so that the table reads the same on
// every host: `width` is the unit size of the encoding.
std::string HostOrder(const std::string &le, int width) {
  std::string s = le;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (size_t i = 0; i + width <= s.size(); i += width)
    std::reverse(s.begin() + i, s.begin() + i + width);
#else
  (void)width;
#endif
  return s;
}
int Width(uint32_t encoding) {
  return encoding == kEncodingUTF16 ? 2 : encoding == kEncodingUTF32 ? 4 : 1;
}

// What the iconv converter made of each malformed form before the hand-written paths
// existed (UTF-16 and UTF-32 bytes shown little-endian).
TEST(ConverterTest, SubstitutesMalformedAndUnmappableInputAsBefore) {
  struct Case {
    uint32_t from;
    const char *in;
    const char *utf8, *utf16, *utf32, *ascii;  // nullptr: the source's own form
  };
  const Case cases[] = {
      {kEncodingUTF8, "", nullptr, "", "", ""},
      // Stray continuation bytes and bytes no sequence starts with: one U+FFFD each.
      {kEncodingUTF8, "80", nullptr, "FDFF", "FDFF0000", "3F"},
      {kEncodingUTF8, "BF", nullptr, "FDFF", "FDFF0000", "3F"},
      {kEncodingUTF8, "FE41FF", nullptr, "FDFF4100FDFF", "FDFF000041000000FDFF0000", "3F413F"},
      // Overlong forms of every length: one U+FFFD per byte.
      {kEncodingUTF8, "C0AF", nullptr, "FDFFFDFF", "FDFF0000FDFF0000", "3F3F"},
      {kEncodingUTF8, "C1BF", nullptr, "FDFFFDFF", "FDFF0000FDFF0000", "3F3F"},
      {kEncodingUTF8, "E08080", nullptr, "FDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000", "3F3F3F"},
      {kEncodingUTF8, "E09FBF", nullptr, "FDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000", "3F3F3F"},
      {kEncodingUTF8, "F0808080", nullptr, "FDFFFDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000FDFF0000",
       "3F3F3F3F"},
      {kEncodingUTF8, "F08FBFBF", nullptr, "FDFFFDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000FDFF0000",
       "3F3F3F3F"},
      {kEncodingUTF8, "F8808080AF", nullptr, "FDFFFDFFFDFFFDFFFDFF",
       "FDFF0000FDFF0000FDFF0000FDFF0000FDFF0000", "3F3F3F3F3F"},
      // Encoded surrogates, alone and as a pair.
      {kEncodingUTF8, "EDA080", nullptr, "FDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000", "3F3F3F"},
      {kEncodingUTF8, "EDBFBF", nullptr, "FDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000", "3F3F3F"},
      {kEncodingUTF8, "EDA080EDB080", nullptr, "FDFFFDFFFDFFFDFFFDFFFDFF",
       "FDFF0000FDFF0000FDFF0000FDFF0000FDFF0000FDFF0000", "3F3F3F3F3F3F"},
      // Sequences cut short, inside the text and at its end.
      {kEncodingUTF8, "E28241", nullptr, "FDFFFDFF4100", "FDFF0000FDFF000041000000", "3F3F41"},
      {kEncodingUTF8, "E282", nullptr, "FDFFFDFF", "FDFF0000FDFF0000", "3F3F"},
      {kEncodingUTF8, "F09F98", nullptr, "FDFFFDFFFDFF", "FDFF0000FDFF0000FDFF0000", "3F3F3F"},
      {kEncodingUTF8, "FC84808080", nullptr, "FDFFFDFFFDFFFDFFFDFF",
       "FDFF0000FDFF0000FDFF0000FDFF0000FDFF0000", "3F3F3F3F3F"},
      // Well-formed sequences for values beyond U+10FFFF (up to six bytes) are read as
      // one character that no target holds: one "?", not one U+FFFD per byte.
      {kEncodingUTF8, "F4908080", nullptr, "3F00", "3F000000", "3F"},
      {kEncodingUTF8, "F7BFBFBF", nullptr, "3F00", "3F000000", "3F"},
      {kEncodingUTF8, "F888808080", nullptr, "3F00", "3F000000", "3F"},
      {kEncodingUTF8, "FDBFBFBFBFBF", nullptr, "3F00", "3F000000", "3F"},
      {kEncodingUTF8, "F48FBFBF", nullptr, "FFDBFFDF", "FFFF1000", "3F"},
      // Marks are kept; tag characters vanish from ASCII, other characters become "?".
      {kEncodingUTF8, "EFBBBF41", nullptr, "FFFE4100", "FFFE000041000000", "3F41"},
      {kEncodingUTF8, "EFBFBE", nullptr, "FEFF", "FEFF0000", "3F"},
      {kEncodingUTF8, "F3A08081F3A08280", nullptr, "40DB01DC40DB80DC", "01000E0080000E00", "3F"},

      // UTF-16: an odd byte, lone and reversed surrogates, a high surrogate at the end.
      {kEncodingUTF16, "41", "EFBFBD", nullptr, "FDFF0000", "3F"},
      {kEncodingUTF16, "4100DC", "41EFBFBD", nullptr, "41000000FDFF0000", "413F"},
      {kEncodingUTF16, "00D84100", "EFBFBD41", nullptr, "FDFF000041000000", "3F41"},
      {kEncodingUTF16, "00DC00D8", "EFBFBDEFBFBD", nullptr, "FDFF0000FDFF0000", "3F3F"},
      {kEncodingUTF16, "00D8", "EFBFBD", nullptr, "FDFF0000", "3F"},
      {kEncodingUTF16, "00D841", "EFBFBDEFBFBD", nullptr, "FDFF0000FDFF0000", "3F3F"},
      {kEncodingUTF16, "00D800D800DC", "EFBFBDF0908080", nullptr, "FDFF000000000100", "3F3F"},
      {kEncodingUTF16, "0041", "E48480", nullptr, "00410000", "3F"},
      {kEncodingUTF16, "FFFEFEFF", "EFBBBFEFBFBE", nullptr, "FFFE0000FEFF0000", "3F3F"},
      {kEncodingUTF16, "FFDBFFDF", "F48FBFBF", nullptr, "FFFF1000", "3F"},
      {kEncodingUTF16, "40DB01DC40DB80DC", "F3A08081F3A08280", nullptr, "01000E0080000E00", "3F"},

      // UTF-32: a partial unit at the end is one U+FFFD; so are surrogates and values
      // beyond U+10FFFF.
      {kEncodingUTF32, "41", "EFBFBD", "FDFF", nullptr, "3F"},
      {kEncodingUTF32, "4100", "EFBFBD", "FDFF", nullptr, "3F"},
      {kEncodingUTF32, "410000", "EFBFBD", "FDFF", nullptr, "3F"},
      {kEncodingUTF32, "FFFF10004100", "F48FBFBFEFBFBD", "FFDBFFDFFDFF", nullptr, "3F3F"},
      {kEncodingUTF32, "00D8000000DC0000", "EFBFBDEFBFBD", "FDFFFDFF", nullptr, "3F3F"},
      {kEncodingUTF32, "00001100", "EFBFBD", "FDFF", nullptr, "3F"},
      {kEncodingUTF32, "FFFFFFFF", "EFBFBD", "FDFF", nullptr, "3F"},
      {kEncodingUTF32, "FEFF000041000000", "EFBFBE41", "FEFF4100", nullptr, "3F41"},
      {kEncodingUTF32, "01000E0080000E00", "F3A08081F3A08280", "40DB01DC40DB80DC", nullptr, "3F"},

      // ASCII: bytes from 0x80 up are malformed.
      {kEncodingASCII, "80", "EFBFBD", "FDFF", "FDFF0000", nullptr},
      {kEncodingASCII, "41FF7F", "41EFBFBD7F", "4100FDFF7F00", "41000000FDFF00007F000000", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    const std::string in = HostOrder(FromHex(c.in), Width(c.from));
    const char *const wants[] = {c.utf8, c.utf16, c.utf32, c.ascii};
    for (int t = 0; t < 4; ++t) {
      if (wants[t] == nullptr) continue;
      const uint32_t to = kUnicodeForms[t];
      SCOPED_TRACE(to);
      const std::string want = HostOrder(FromHex(wants[t]), Width(to));
      EXPECT_EQ(ToHex(Hand(in, c.from, to)), ToHex(want));
      EXPECT_EQ(ToHex(Iconv(in, c.from, to)), ToHex(want));
    }
  }
}

// Every lead byte followed by up to two bytes from the values where UTF-8's rules
// change, and every lead of a long sequence followed by up to five; every run of up to
// three UTF-16 units and two UTF-32 units from such values, with partial units after.
TEST(ConverterTest, AgreesWithIconvOnEveryShortSequence) {
  const int edges8[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int lead = 0; lead < 256; ++lead) {
    const std::string one(1, static_cast<char>(lead));
    ASSERT_TRUE(AgreesEverywhere(one, kEncodingUTF8));
    for (int a : edges8) {
      const std::string two = one + static_cast<char>(a);
      ASSERT_TRUE(AgreesEverywhere(two, kEncodingUTF8));
      for (int b : edges8) ASSERT_TRUE(AgreesEverywhere(two + static_cast<char>(b), kEncodingUTF8));
    }
  }
  const int tails[] = {0x41, 0x80, 0x8F, 0x90, 0xBF, 0xC0};
  for (int lead = 0xE0; lead < 0x100; ++lead) {
    std::vector<std::string> level = {std::string(1, static_cast<char>(lead))};
    for (int length = 2; length <= 6; ++length) {
      std::vector<std::string> next;
      for (const std::string &s : level)
        for (int t : tails) next.push_back(s + static_cast<char>(t));
      if (length >= 4) {
        for (const std::string &s : next) ASSERT_TRUE(AgreesEverywhere(s, kEncodingUTF8));
      }
      // Keep the search to well-formed prefixes past the third byte.
      if (length >= 3)
        std::erase_if(next, [](const std::string &s) {
          return (static_cast<unsigned char>(s.back()) & 0xC0) != 0x80;
        });
      level = std::move(next);
    }
  }

  const uint32_t edges16[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                              0xD800, 0xDB40, 0xDBFF, 0xDC00, 0xDC01, 0xDFFF, 0xE000,
                              0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF};
  for (uint32_t a : edges16)
    for (uint32_t b : edges16)
      for (uint32_t c : edges16) {
        std::string s;
        PutUnit16(&s, a);
        PutUnit16(&s, b);
        PutUnit16(&s, c);
        for (size_t cut = 1; cut <= s.size(); ++cut)
          ASSERT_TRUE(AgreesEverywhere(s.substr(0, cut), kEncodingUTF16));
      }

  const uint32_t edges32[] = {0x0, 0x41, 0x7F, 0x80, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF,
                              0x10000, 0xE0001, 0xE007F, 0xE0080, 0x10FFFF, 0x110000,
                              0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (uint32_t a : edges32)
    for (uint32_t b : edges32) {
      std::string s;
      PutUnit32(&s, a);
      PutUnit32(&s, b);
      for (size_t cut = 1; cut <= s.size(); ++cut)
        ASSERT_TRUE(AgreesEverywhere(s.substr(0, cut), kEncodingUTF32));
    }

  for (int b = 0; b < 256; ++b)
    ASSERT_TRUE(AgreesEverywhere(std::string(1, static_cast<char>(b)) + "a", kEncodingASCII));
}

// Random text in each form, well-formed and not, at every length up to 300 and at the
// lengths around the 16-unit blocks of the ASCII runs and iconv's slices and buffers.
class RandomText {
 public:
  explicit RandomText(uint32_t seed) : rng_(seed) {}

  // `kind`: 0 only ASCII, 1 ASCII with rare other pieces, 2 dense pieces, 3 any bytes.
  std::string Make(uint32_t encoding, size_t size, int kind) {
    std::string s;
    while (s.size() < size) {
      const uint32_t roll = rng_() % 100;
      if (kind == 3) {
        s += static_cast<char>(rng_());
      } else if (kind == 0 || (kind == 1 && roll < 95) || (kind == 2 && roll < 30)) {
        const char c = static_cast<char>(rng_() % 0x80);
        if (encoding == kEncodingUTF16) PutUnit16(&s, static_cast<unsigned char>(c));
        else if (encoding == kEncodingUTF32) PutUnit32(&s, static_cast<unsigned char>(c));
        else s += c;
      } else {
        Piece(encoding, &s);
      }
    }
    s.resize(size);  // may cut the last piece, which is one more malformed case
    return s;
  }

 private:
  void Piece(uint32_t encoding, std::string *s) {
    if (encoding == kEncodingUTF8) {
      static const char *const pieces[] = {
          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",      // valid
          "\xF3\xA0\x80\x81", "\xF4\x8F\xBF\xBF",                              // valid
          "\x80", "\xBF", "\xC0\xAF", "\xE0\x80\x80", "\xF0\x80\x80\x80",      // malformed
          "\xED\xA0\x80", "\xED\xBF\xBF", "\xE2\x82", "\xF0\x9F\x98", "\xFE", "\xFF",
          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80"};  // too big
      *s += pieces[rng_() % (sizeof(pieces) / sizeof(pieces[0]))];
    } else if (encoding == kEncodingUTF16) {
      static const uint32_t units[] = {0x00E9, 0x20AC, 0xFEFF, 0xFFFE, 0xD83D, 0xDE00,
                                       0xDB40, 0xDC01, 0xD800, 0xDFFF, 0x07FF, 0x0800};
      PutUnit16(s, units[rng_() % (sizeof(units) / sizeof(units[0]))]);
      if (rng_() % 8 == 0) *s += 'x';  // an odd byte shifts every later unit
    } else if (encoding == kEncodingUTF32) {
      static const uint32_t units[] = {0xE9,    0x20AC,   0x1F600,    0xE0001,    0x10FFFF,
                                       0xD800,  0xDFFF,   0x110000,   0xFFFFFFFF, 0x80000000};
      PutUnit32(s, units[rng_() % (sizeof(units) / sizeof(units[0]))]);
    } else {
      *s += static_cast<char>(0x80 + rng_() % 0x80);
    }
  }

  std::mt19937 rng_;
};

TEST(ConverterTest, AgreesWithIconvOnRandomTextOfAwkwardSizes) {
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  for (size_t n : {1023, 1024, 1025, 1026, 4097, 16385, 70001}) sizes.push_back(n);
  RandomText random(2026);
  for (uint32_t from : kUnicodeForms) {
    SCOPED_TRACE(from);
    for (size_t size : sizes)
      for (int kind = 0; kind < 4; ++kind)
        ASSERT_TRUE(AgreesEverywhere(random.Make(from, size, kind), from)) << "kind " << kind;
  }
}

// The single-byte charsets byte by byte, as glibc's iconv reads them, which every
// stored text rests on: the Windows code pages differ in places (Mac Roman 0xBD, 0xC6,
// 0xF0; the undefined bytes of Windows-1252; ASCII's upper half), and their encoder
// maps missing characters to look-alikes, so this holds each platform to one table.
TEST(ConverterTest, SingleByteCharsetsReadAndWriteEveryByteAlike) {
  constexpr uint32_t kMalformed = 0xFFFD;
  // Mac Roman from 0x80 up; below that it is ASCII.
  constexpr uint32_t kMacRomanHigh[128] = {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
      0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
      0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
      0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
      0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
      0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
      0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
      0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x0394, 0x00AB,
      0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
      0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
      0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
      0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
      0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
      0xE01E, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
      0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
  };
  // Windows-1252 from 0x80 to 0x9F; the rest is Latin-1.
  constexpr uint32_t kWindows1252C1[32] = {
      0x20AC, kMalformed, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030,     0x0160, 0x2039, 0x0152, kMalformed, 0x017D, kMalformed,
      kMalformed, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122,     0x0161, 0x203A, 0x0153, kMalformed, 0x017E, 0x0178,
  };
  auto meaning = [&](uint32_t charset, int b) -> uint32_t {
    if (b < 0x80) return static_cast<uint32_t>(b);
    switch (charset) {
      case kEncodingMacRoman: return kMacRomanHigh[b - 0x80];
      case kEncodingWindowsLatin1: return b < 0xA0 ? kWindows1252C1[b - 0x80] : b;
      case kEncodingLatin1: return static_cast<uint32_t>(b);
      default: return kMalformed;  // ASCII
    }
  };
  auto utf32 = [](uint32_t cp) {
    std::string s;
    PutUnit32(&s, cp);
    return s;
  };
  for (uint32_t charset :
       {kEncodingMacRoman, kEncodingLatin1, kEncodingWindowsLatin1, kEncodingASCII}) {
    SCOPED_TRACE(charset);
    std::string all_bytes, all_read, all_written;
    for (int b = 0; b < 256; ++b) {
      const uint32_t cp = meaning(charset, b);
      all_bytes += static_cast<char>(b);
      all_read += utf32(cp);
      all_written += cp == kMalformed ? '?' : static_cast<char>(b);
    }
    // Every byte at once, so that a mismatch shows where it is.
    EXPECT_EQ(ToHex(Hand(all_bytes, charset, kEncodingUTF32)), ToHex(all_read));
    EXPECT_EQ(ToHex(Hand(all_read, kEncodingUTF32, charset)), ToHex(all_written));
    // What the charset lacks is one "?": no look-alike, one for a surrogate pair, and
    // tag characters vanish.
    const std::string lacking = utf32(0x0100) + utf32(0x2126) + utf32(0xF8FF) + utf32(0x0081) +
                                utf32(0x1F600) + utf32(0xE0041) + utf32('A');
    EXPECT_EQ(Hand(lacking, kEncodingUTF32, charset),
              charset == kEncodingLatin1 ? "???\x81?A" : "?????A");
    EXPECT_EQ(Hand("\xF0\x9F\x98\x80!", kEncodingUTF8, charset), "?!");
    EXPECT_EQ(Hand(HostOrder(FromHex("3DD800DE2100"), 2), kEncodingUTF16, charset), "?!");
  }
  // RawBytes reads as Mac Roman, and any text written as RawBytes keeps its bytes.
  EXPECT_EQ(Hand("\x8E\xDB", kEncodingRawBytes, kEncodingUTF8), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Hand("\x8E\xDB", kEncodingWindowsLatin1, kEncodingRawBytes), "\x8E\xDB");
  EXPECT_EQ(ToHex(Hand("\x8E\xDB\x81", kEncodingWindowsLatin1, kEncodingMacRoman)),
            ToHex("?\xF3?"));
}

// Conversions on several threads at once, through the hand-written paths and iconv.
TEST(ConverterTest, ConcurrentConversionsOnManyThreads) {
  struct Job {
    std::string in;
    uint32_t from, to;
    std::string want;
  };
  RandomText random(7);
  std::vector<Job> jobs;
  for (uint32_t from : kUnicodeForms)
    for (uint32_t to : {kEncodingUTF8, kEncodingUTF16, kEncodingUTF32, kEncodingASCII,
                        kEncodingLatin1, kEncodingMacRoman})
      if (to != from) jobs.push_back({random.Make(from, 20000, 2), from, to, ""});
  for (Job &job : jobs) job.want = Iconv(job.in, job.from, job.to);

  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&jobs, &wrong, t] {
      std::string out;
      for (int round = 0; round < 20; ++round)
        for (const Job &job : jobs)
          if (!qxjhost::Convert(job.in, job.from, job.to, &out) || out != job.want) ++wrong[t];
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
