// Counting, ASCII tests and byte-order marks through the reference host, on current
// and older hosts, with the bytes after each string's text set so that a read past a
// view changes the result.
#include <array>
#include <climits>
#include <optional>
#include <random>
#include <string>

#include "tests/models/byte_inspection_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::FromHex;
using qxjtest::Str;
using CountFn = int32_t(REALstring, REALstring);
using Ascii1Fn = unsigned char(REALstring);
using Ascii2Fn = unsigned char(REALstring, int32_t);
using DetectFn = int32_t(REALstring);
using MarkerFn = REALstring(int32_t);

// The whole declaration text is the key handed to Get, so a changed parameter name or type here
// asks the plugin for a different entry.
constexpr char kCount[] = "CountOccurancesQXJ(s as string, find as string) as integer";
constexpr char kAscii1[] = "IsASCIIStringQXJ(s as string) as boolean";
// Shares its method name with the one-argument form; only the parameter list in the key tells the
// two apart.
constexpr char kAscii2[] = "IsASCIIStringQXJ(s as string, mode as integer) as boolean";
constexpr char kDetect[] = "DetectUnicodeMarkersQXJ(s as string) as integer";
constexpr char kMarker[] = "GetUnicodeMarkersQXJ(kind as integer) as string";

constexpr double kHostVersions[] = {2013.03, 2012.0};  // string-data service, in place

using Arg = std::optional<std::string>;  // nullopt: nil

// Keeps nil and empty apart: nullopt becomes a default Str, while "" becomes a string with no
// bytes.
Str Raw(const Arg &a) { return a.has_value() ? Str::Raw(*a) : Str(); }
// Hex keeps zero and control bytes readable in a failure message, and the quotes tell an empty
// string from nil.
std::string Show(const Arg &a) { return a.has_value() ? "\"" + qxjtest::ToHex(*a) + "\"" : "nil"; }
// The explicit length keeps embedded zero bytes, which converting the literal straight to
// std::string would cut at the first one. n must stay within the literal.
std::string Z(const char *bytes, size_t n) { return std::string(bytes, n); }

// Runs `body` once per host version and tail, each with a fresh plugin loaded under
// that host; `where` names the run for failure messages.
template <class Body>
void OnEveryHost(std::initializer_list<std::array<unsigned char, 4>> tails, Body body) {
  for (double version : kHostVersions) {
    for (const auto &tail : tails) {
      // Order matters: the reset clears what the previous run set, and version and tail must be in
      // place before the plugin loads and body creates its strings.
      qxjhost::Reset();
      qxjhost::config().version = version;
      qxjhost::config().tail = tail;
      auto p = qxjtest::LoadPlugin();
      // A fatal failure returns from this helper only, so the remaining versions and tails are not
      // tried.
      ASSERT_NE(p, nullptr);
      body(*p, "host " + std::to_string(version) + " tail " + qxjtest::ToHex(std::string(
                                                                 tail.begin(), tail.end())) +
                   ": ");
    }
  }
  // Later tests in the same process start from the default host again.
  qxjhost::Reset();
}

// --- CountOccurancesQXJ

TEST(CountOccurancesTest, CountsLeftmostWithoutOverlap) {
  // Besides overlap, the rows cover restarts after a partial match: in "xaaab" the attempt at
  // offset 1 fails on its third byte, yet "aab" starts at offset 2.
  struct Case {
    Arg s, find;
    int32_t expected;
  } cases[] = {
      {"aaaa", "aa", 2},
      {"aaa", "aa", 1},  // the tail "aaaa" must not complete a second match
      {"abcabc", "abc", 2},
      {"aXbXc", "X", 2},
      {"ab", "abc", 0},
      {"ab", "ab", 1},
      {"ababa", "aba", 1},
      {"abababab", "abab", 2},
      {"aabaabaab", "aab", 3},
      {"xaaab", "aab", 1},
      {"the cat sat on the mat", "at", 3},
      {Z("a\0b\0", 4), Z("\0", 1), 2},  // zero bytes are bytes like any other
      {Z("\0\0\0\0\0", 5), Z("\0\0", 2), 2},
      {"aaaa", "", 0},
      {"aaaa", std::nullopt, 0},
      {std::nullopt, "a", 0},
      {"", "a", 0},
      {"", "", 0},
  };
  // Each tail extends a different row. Five zero bytes hold two pairs and one left over, which a
  // zero read from the tail would turn into a third match.
  OnEveryHost({{0, 0, 0, 0}, {'a', 'a', 'a', 'a'}},
              [&](const qxjhost::Plugin &p, const std::string &where) {
                CountFn *count = p.Get<CountFn>(kCount);
                for (const Case &c : cases) {
                  Str s = Raw(c.s);
                  Str find = Raw(c.find);
                  EXPECT_EQ(Call(count, s, find), c.expected)
                      << where << Show(c.find) << " in " << Show(c.s);
                }
              });
}

TEST(CountOccurancesTest, MatchesStoredBytesNotText) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  CountFn *count = p->Get<CountFn>(kCount);
  // The literal is split because a hex escape takes every hex digit that follows, so "b" would
  // otherwise be read as part of \xA9.
  Str utf16 = Str::Text("a\xC3\xA9" "b\xC3\xA9", kEncodingUTF16);  // 61 00 E9 00 62 00 E9 00
  EXPECT_EQ(Call(count, utf16, Str::Text("\xC3\xA9")), 0);          // C3 A9
  EXPECT_EQ(Call(count, utf16, Str::Text("\xC3\xA9", kEncodingUTF16)), 2);
  // Matches are found at byte offsets, not at two-byte units: E9 alone occurs twice, and the
  // single zero byte below occurs four times, once per character.
  EXPECT_EQ(Call(count, utf16, Str::Raw("\xE9")), 2);
  EXPECT_EQ(Call(count, utf16, Str::Raw(Z("\0", 1))), 4);
}

TEST(CountOccurancesTest, AgreesWithAPlainCountOnGeneratedStrings) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  CountFn *count = p->Get<CountFn>(kCount);
  // A fixed seed gives the same strings on every run, so a failing round can be repeated.
  std::mt19937 rng(20261222);
  // Few letters and repetitive needles, where a fast search most easily goes wrong;
  // lengths that cross the word and block sizes of the single-byte count.
  for (int round = 0; round < 400; ++round) {
    const int letters = 1 + static_cast<int>(rng() % 3);
    auto letter = [&] { return static_cast<char>('a' + rng() % letters); };
    std::string seed;
    for (int i = 1 + static_cast<int>(rng() % 3); i > 0; --i) seed += letter();
    std::string find;
    // The needle is 1 to 12 bytes of the repeated seed, cut to size: seed "ab" with m = 5 grows to
    // "ababab" and becomes "ababa". It is never empty.
    const size_t m = 1 + rng() % 12;
    while (find.size() < m) find += seed;
    find.resize(m);
    // In about half the rounds one position is drawn again, which can break the period and give
    // needles that nearly match themselves when shifted.
    if (rng() % 2 == 0) find[rng() % m] = letter();
    std::string s;
    // Every fiftieth round uses 5000 to 7999 bytes; the others use 0 to 119, so empty input and
    // input shorter than the needle occur too.
    const size_t n = round % 50 == 0 ? 5000 + rng() % 3000 : rng() % 120;
    while (s.size() < n) {
      // Mostly whole seeds, so that matches are frequent; the single letters in between shift
      // where the next repetition starts.
      if (rng() % 4 != 0) s += seed; else s += letter();
    }
    s.resize(n);
    Str hs = Str::Raw(s);
    Str fs = Str::Raw(find);
    ASSERT_EQ(Call(count, hs, fs), qxjmodel::CountOccurrences(s, find))
        << "\"" << find << "\" in \"" << s << "\"";
  }
}

// --- IsASCIIStringQXJ

TEST(IsASCIIStringTest, ModesAllowTheirRanges) {
  // The rows pin the ranges at their edges: mode 0 accepts 00 to 7F, mode 1 accepts 20 to 7F, and
  // mode 2 accepts 20 to FF. Nil and empty are false in all three.
  struct Case {
    Arg s;
    bool mode0, mode1, mode2;
  } cases[] = {
      {std::nullopt, false, false, false},
      {"", false, false, false},
      {"abc", true, true, true},
      {"abc\t", true, false, false},
      {"\xC3\xA9", false, false, true},  // é in UTF-8
      {Z("\0", 1), true, false, false},
      {"\x1F", true, false, false},
      {" ", true, true, true},
      {"\x7F", true, true, true},
      {"\x80", false, false, true},
      {"\xFF", false, false, true},
      {"abc\x80", false, false, true},  // the last byte decides
      {std::string(5000, 'a') + "\x01", true, false, false},
  };
  // One tail alone would not expose an overrun in every mode. After "abc", an extra 00 still
  // passes mode 0 but fails modes 1 and 2, while an extra 80 passes mode 2 but fails modes 0 and
  // 1.
  OnEveryHost({{0, 0, 0, 0}, {0x80, 0x01, 0, 0}},
              [&](const qxjhost::Plugin &p, const std::string &where) {
                Ascii1Fn *one = p.Get<Ascii1Fn>(kAscii1);
                Ascii2Fn *two = p.Get<Ascii2Fn>(kAscii2);
                for (const Case &c : cases) {
                  Str s = Raw(c.s);
                  // Cut to 40 characters because the 5001-byte row would otherwise put some ten
                  // thousand hex digits in each message.
                  const std::string what = where + Show(c.s).substr(0, 40);
                  // The one-argument form must agree with mode 0. Comparing with exactly 1 also
                  // rejects any other non-zero byte as true.
                  EXPECT_EQ(Call(one, s), c.mode0 ? 1 : 0) << what;
                  EXPECT_EQ(Call(two, s, 0), c.mode0 ? 1 : 0) << what;
                  EXPECT_EQ(Call(two, s, 1), c.mode1 ? 1 : 0) << what;
                  EXPECT_EQ(Call(two, s, 2), c.mode2 ? 1 : 0) << what;
                }
              });
}

TEST(IsASCIIStringTest, OtherModesAreAlwaysFalse) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  Ascii2Fn *two = p->Get<Ascii2Fn>(kAscii2);
  Str s = Str::Raw("abc");
  // "abc" passes modes 0, 1 and 2, so a false here comes from the mode alone. 256 would act as
  // mode 0 if the integer were narrowed to a byte.
  for (int32_t mode : {3, -1, 256, INT_MAX, INT_MIN}) EXPECT_EQ(Call(two, s, mode), 0) << mode;
}

TEST(IsASCIIStringTest, ReadsStoredBytes) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  // "A" stored as UTF-16 holds a zero byte: 7-bit, but a control byte.
  Str utf16 = Str::Text("A", kEncodingUTF16);
  // The stored bytes are 41 00; the 00 lies inside mode 0's range but below the 20 where mode 1
  // begins.
  EXPECT_EQ(Call(p->Get<Ascii2Fn>(kAscii2), utf16, 0), 1);
  EXPECT_EQ(Call(p->Get<Ascii2Fn>(kAscii2), utf16, 1), 0);
}

// --- DetectUnicodeMarkersQXJ and GetUnicodeMarkersQXJ

TEST(UnicodeMarkersTest, DetectsTheMarkTheBytesStartWith) {
  // FF FE also begins the four-byte mark FF FE 00 00, so the longer one must win when all four
  // bytes are present: FFFE0000 is 7, but FFFE00 stays 4.
  struct Case {
    Arg s;
    int32_t kind;
  } cases[] = {
      {FromHex("EFBBBF41"), 1},
      {FromHex("EFBBBF"), 1},
      {FromHex("EFBB"), 0},  // with a tail of BF a read past would see kind 1
      {FromHex("FFFE4100"), 4},
      {FromHex("FFFE0000"), 7},
      {FromHex("FFFE000041000000"), 7},
      {FromHex("FFFE00"), 4},
      {FromHex("FFFE"), 4},  // with a tail of zeros a read past would see kind 7
      {FromHex("0000FEFF"), 6},
      {FromHex("0000FE"), 0},
      {FromHex("0000"), 0},
      {FromHex("FEFF"), 3},
      {FromHex("FEFF0000"), 3},
      {FromHex("0000FFFE"), 0},
      {FromHex("FF"), 0},
      {FromHex("FE"), 0},
      {FromHex("EF"), 0},
      {"abc", 0},
      {"", 0},
      {std::nullopt, 0},
  };
  // Each tail completes some cut-off mark: BF turns EFBB into kind 1, zeros turn FFFE into 7, FE
  // FF turns 0000 into 6, and FF turns FE into 3 or 0000FE into 6.
  OnEveryHost({{0, 0, 0, 0}, {0xBF, 0, 0, 0}, {0xFE, 0xFF, 0, 0}, {0xFF, 0, 0, 0}},
              [&](const qxjhost::Plugin &p, const std::string &where) {
                DetectFn *detect = p.Get<DetectFn>(kDetect);
                for (const Case &c : cases) {
                  Str s = Raw(c.s);
                  EXPECT_EQ(Call(detect, s), c.kind) << where << Show(c.s);
                }
              });
}

TEST(UnicodeMarkersTest, DetectionReadsStoredBytes) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  DetectFn *detect = p->Get<DetectFn>(kDetect);
  // The bytes after the mark are 68 00, not 00 00, so this is kind 4 rather than 7.
  Str marked(FromHex("FFFE") + Z("h\0i\0", 4), kEncodingUTF16);
  EXPECT_EQ(Call(detect, marked), 4);
  EXPECT_EQ(Call(detect, Str::Text("hi")), 0);
  Str utf8_marked = Str::Text("\xEF\xBB\xBFhi");
  EXPECT_EQ(Call(detect, utf8_marked), 1);
}

TEST(UnicodeMarkersTest, MarkersCarryTheLabelOfTheirKind) {
  struct Case {
    int32_t kind;
    const char *hex;
    uint32_t encoding;
  } cases[] = {
      {1, "EFBBBF", kEncodingUTF8},     {2, "FFFE", kEncodingUTF16},
      {3, "FEFF", kEncodingUTF16},      {4, "FFFE", kEncodingUTF16},
      {5, "FFFE0000", kEncodingUTF32},  {6, "0000FEFF", kEncodingUTF32},
      {7, "FFFE0000", kEncodingUTF32},
  };
  OnEveryHost({{0, 0, 0, 0}}, [&](const qxjhost::Plugin &p, const std::string &where) {
    MarkerFn *marker = p.Get<MarkerFn>(kMarker);
    DetectFn *detect = p.Get<DetectFn>(kDetect);
    for (const Case &c : cases) {
      qxjtest::Result r = Call(marker, c.kind);
      // Stops this host's run before the bytes and label of a nil result are read; the next host
      // is still tried.
      ASSERT_FALSE(r.nil()) << where << c.kind;
      EXPECT_EQ(qxjtest::ToHex(r.bytes()), c.hex) << where << c.kind;
      EXPECT_EQ(r.encoding(), c.encoding) << where << c.kind;
      // Detection gives the kind back; 2 and 5 are the marks of 4 and 7.
      const int32_t same = c.kind == 2 ? 4 : c.kind == 5 ? 7 : c.kind;
      EXPECT_EQ(Call(detect, r.get()), same) << where << c.kind;
    }
    // 0 and 8 sit just outside the valid kinds 1 to 7; the extremes check that no large value
    // wraps into that range.
    for (int32_t kind : {0, 8, -1, INT_MIN, INT_MAX}) {
      EXPECT_TRUE(Call(marker, kind).nil()) << where << kind;
    }
  });
}

TEST(UnicodeMarkersTest, NilWhenTheHostCannotBuildTheString) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  // Set only after loading, so that the failure meets the marker call and not the plugin's start.
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(p->Get<MarkerFn>(kMarker), 1).nil());
  qxjhost::Reset();
}

TEST(ByteInspectionTest, BytesTheHostDoesNotDeliverAreNoBytes) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  // With its bytes delivered, this string would give a count of 1 for "A", kind 1, and true in
  // mode 2, so zeros from those calls show that the failed fetch was treated as no bytes.
  Str marked = Str::Raw(FromHex("EFBBBF41"));
  Str find = Str::Raw("A");
  qxjhost::config().fail_get_string_data = true;
  EXPECT_EQ(Call(p->Get<CountFn>(kCount), marked, find), 0);
  EXPECT_EQ(Call(p->Get<DetectFn>(kDetect), marked), 0);
  EXPECT_EQ(Call(p->Get<Ascii1Fn>(kAscii1), marked), 0);
  EXPECT_EQ(Call(p->Get<Ascii2Fn>(kAscii2), marked, 2), 0);
  // Clears the failure flag, which would otherwise stay set for whatever test runs next.
  qxjhost::Reset();
}

}  // namespace
