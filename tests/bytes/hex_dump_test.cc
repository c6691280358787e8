// Hex dump formatting through the reference host: layouts, padding, caller texts,
// refusals, and large integer arguments that must be refused without wrap-around.
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "tests/models/hex_dump_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using HexstringFn = REALstring(REALstring, int32_t, int32_t, REALstring, REALstring, REALstring,
                               REALstring);

constexpr const char *kHexstring =
    "HexstringQXJ(input as string, hexlen as integer, linelen as integer, linestart as string, "
    "lineend as string, spacer as string,filler as string) as string";

// nullopt stands for a nil argument.
using Text = std::optional<std::string>;

Str Arg(const Text &t) { return t ? Str::Raw(*t) : Str(); }

// The dump written out the long way, a nil text read as an empty one.
std::string Model(const std::string &input, int hexlen, int linelen, const Text &start,
                  const Text &end, const Text &spacer, const Text &filler) {
  return qxjmodel::HexDumpText(input, hexlen, linelen, start.value_or(""), end.value_or(""),
                               spacer.value_or(""), filler.value_or(""));
}

class HexDumpTest : public qxjtest::PluginTest {
 protected:
  HexstringFn *hex_ = Method<HexstringFn>(kHexstring);

  qxjtest::Result Dump(const std::string &input, int32_t hexlen, int32_t linelen,
                       const Text &start, const Text &end, const Text &spacer,
                       const Text &filler) {
    Str in = Str::Raw(input), ls = Arg(start), le = Arg(end), sp = Arg(spacer), fi = Arg(filler);
    return Call(hex_, in, hexlen, linelen, ls, le, sp, fi);
  }
};

std::string Bytes00To13() {
  std::string s;
  for (int i = 0; i < 20; ++i) s += static_cast<char>(i);
  return s;
}

TEST_F(HexDumpTest, LaysOutGroupsAndLines) {
  struct Case {
    std::string input;
    int32_t hexlen, linelen;
    Text start, end, spacer, filler;
    std::string expected;
  } cases[] = {
      {"ABCDEFGHIJ", 4, 3, "(", ")", "-", ".", "(4142-4344-4546)(4748-494A-....)"},
      // An odd group length splits the second byte; the default filler is "0".
      {"AB", 3, 2, {}, {}, " ", {}, "414 200"},
      {"AB", 3, 2, {}, {}, " ", "", "414 200"},
      // The whole filler text repeats and the groups take characters from it.
      {"A", 2, 3, {}, {}, " ", "xy", "41 xy xy"},
      {"A", 3, 2, {}, {}, "|", "xyz", "41x|yzx"},
      {"\x01", 2, 16, {}, {}, ", ", " ",
       "01" + [] { std::string s; for (int i = 0; i < 15; ++i) s += ",   "; return s; }()},
      {Bytes00To13(), 2, 8, {}, "\r\n", " ", " ",
       "00 01 02 03 04 05 06 07\r\n08 09 0A 0B 0C 0D 0E 0F\r\n10 11 12 13            \r\n"},
      // linestart and lineend frame every line, the first and the last included.
      {"\xAB\xCD\xEF", 2, 2, "<", ">\n", {}, {}, "<ABCD>\n<EF00>\n"},
      // Exactly full lines get no padding; one group per line; all digits on one line.
      {"\x12\x34", 2, 1, {}, ";", {}, {}, "12;34;"},
      {"\x12\x34", 4, 1, {}, {}, {}, {}, "1234"},
      {"\x12\x34", 1, 100, {}, {}, {}, "-", "1234" + std::string(96, '-')},
      // Digits are uppercase; bytes above 127 in caller texts are copied as stored.
      {"\xFE\xDC", 2, 2, "\xE9", {}, {}, {}, "\xE9" "FEDC"},
      // A zero byte in a caller text ends the result just before it.
      {"ABCD", 2, 2, {}, std::string(1, '\0'), " ", {}, "41 42"},
      {"AB", 2, 2, "[", {}, {}, std::string("\0", 1), "[4142"},
      {"A", 2, 2, "[", {}, {}, std::string("\0", 1), "[41"},
  };
  for (const Case &c : cases) {
    qxjtest::Result r = Dump(c.input, c.hexlen, c.linelen, c.start, c.end, c.spacer, c.filler);
    EXPECT_EQ(r.bytes(), c.expected) << qxjtest::ToHex(c.input) << " " << c.hexlen << "x" << c.linelen;
    EXPECT_EQ(r.encoding(), kEncodingASCII);
  }
}

// Small layouts of every shape against the model: lines that end inside a byte, last
// lines with one digit or with nearly all padding, texts of several lengths.
TEST_F(HexDumpTest, MatchesTheLongWayRound) {
  std::mt19937 gen(42);
  const Text texts[] = {{}, "", "|", "<>", "abc"};
  for (int n = 1; n <= 13; ++n) {
    std::string input(n, '\0');
    for (char &c : input) c = static_cast<char>(gen() & 0xFF);
    for (int hexlen = 1; hexlen <= 5; ++hexlen) {
      for (int linelen = 1; linelen <= 4; ++linelen) {
        const Text &start = texts[gen() % 5], &end = texts[gen() % 5];
        const Text &spacer = texts[gen() % 5], &filler = texts[gen() % 5];
        EXPECT_EQ(Dump(input, hexlen, linelen, start, end, spacer, filler).bytes(),
                  Model(input, hexlen, linelen, start, end, spacer, filler))
            << "n=" << n << " hexlen=" << hexlen << " linelen=" << linelen;
      }
    }
  }
}

// Longer inputs against the model: every length around the 16-byte blocks the digits
// are made in, the usual two-digit groups with one-byte spacers, and short and long
// groups and texts.
TEST_F(HexDumpTest, LongerInputsMatchTheLongWayRound) {
  std::mt19937 gen(4303);
  const Text texts[] = {{}, "", " ", ", ", "> ", "\r\n", std::string(20, '-'), std::string(40, '=')};
  const int lengths[] = {15, 16, 17, 31, 32, 33, 47, 100, 255, 1000};
  const int hexlens[] = {1, 2, 3, 7, 8, 16, 17, 33, 40};
  for (int n : lengths) {
    std::string input(n, '\0');
    for (char &c : input) c = static_cast<char>(gen() & 0xFF);
    for (int hexlen : hexlens) {
      for (int linelen : {1, 2, 16, 25}) {
        const Text &start = texts[gen() % 8], &end = texts[gen() % 8];
        const Text &spacer = hexlen == 2 ? texts[2 + gen() % 2] : texts[gen() % 8];
        const Text &filler = texts[gen() % 8];
        EXPECT_EQ(Dump(input, hexlen, linelen, start, end, spacer, filler).bytes(),
                  Model(input, hexlen, linelen, start, end, spacer, filler))
            << "n=" << n << " hexlen=" << hexlen << " linelen=" << linelen;
      }
    }
  }
}

// Inputs whose hex text is made in several windows, some of which start or end in the
// middle of a byte, and lines wider than a window.
TEST_F(HexDumpTest, ManyWindowsMatchTheLongWayRound) {
  std::mt19937 gen(4304);
  struct Case {
    int n, hexlen, linelen;
  } cases[] = {{70000, 3, 5}, {100000, 2, 16}, {40000, 70001, 1}, {50000, 1, 65537}, {33000, 7, 3}};
  for (const Case &c : cases) {
    std::string input(c.n, '\0');
    for (char &ch : input) ch = static_cast<char>(gen() & 0xFF);
    EXPECT_TRUE(Dump(input, c.hexlen, c.linelen, "[", "]\n", " ", "..").bytes() ==
                Model(input, c.hexlen, c.linelen, "[", "]\n", " ", ".."))
        << c.n << " " << c.hexlen << "x" << c.linelen;
  }
}

TEST_F(HexDumpTest, RefusedArgumentsGiveNil) {
  struct Case {
    std::optional<std::string> input;
    int32_t hexlen, linelen;
  } cases[] = {
      {{}, 2, 16},        {"", 2, 16},   {"A", 0, 16},        {"A", 2, 0},
      {"A", -1, 16},      {"A", 2, -5},  {"A", INT32_MIN, 1}, {"A", 1, INT32_MIN},
  };
  for (const Case &c : cases) {
    Str in = c.input ? Str::Raw(*c.input) : Str();
    Str sp = Str::Raw(" ");
    EXPECT_TRUE(Call(hex_, in, c.hexlen, c.linelen, Str(), Str(), sp, Str()).nil())
        << c.hexlen << "x" << c.linelen;
  }
}

// Sizes that overflow 32 bits, or pass the limit only by a little, are refused before
// any work, and without a wrapped size (65536 * 65536 is 0 in 32 bits, which would
// give a short dump instead of nil).
TEST_F(HexDumpTest, HugeSizesAreRefusedNotWrapped) {
  struct Case {
    int32_t hexlen, linelen;
    Text spacer, filler;
  } cases[] = {
      {INT32_MAX, INT32_MAX, " ", "."},
      {65536, 65536, {}, {}},
      {65536, 32768, {}, {}},             // 2^31 characters per line
      {INT32_MAX, 1, {}, {}},             // one line of 2^31 - 1 plus the terminator
      {1, INT32_MAX, " ", {}},            // the spacers alone pass the limit
      {2, 1 << 29, "\t\t\t\t", "."},
      {1, 1 << 30, std::string(1 << 10, ' '), {}},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(Dump("ABC", c.hexlen, c.linelen, "[", "]", c.spacer, c.filler).nil())
        << c.hexlen << "x" << c.linelen;
  }
}

// The padding is sized by the last line, not by filler length times line width: a long
// filler with wide lines still gives the short result that it describes.
TEST_F(HexDumpTest, LongFillerOnWideLinesNeedsOnlyOneLinesWorth) {
  const std::string filler(100000, 'f');
  qxjtest::Result r = Dump("\x7F", 1, 30000, {}, "\n", {}, filler);
  ASSERT_FALSE(r.nil());
  EXPECT_EQ(r.bytes(), "7F" + std::string(29998, 'f') + "\n");
}

TEST_F(HexDumpTest, HostThatBuildsNoStringGivesNil) {
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Dump("ABC", 2, 8, {}, {}, " ", {}).nil());
}

}  // namespace
