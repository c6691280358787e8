// Random byte strings and non-printable replacement through the reference host.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/plugin_test.h"
#include "tests/support/run_process.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;
using RandomFn = REALstring(int32_t, unsigned char);
using ReplaceFn = REALstring(REALstring, int32_t);

constexpr const char *kRandom =
    "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string";
constexpr const char *kReplace =
    "ReplaceNonPrintableCharactersQXJ(s as string, replacevalue as integer=46) as string";

class RandomBytesTest : public qxjtest::PluginTest {
 protected:
  RandomFn *random_ = Method<RandomFn>(kRandom);
};

class ReplaceNonPrintableTest : public qxjtest::PluginTest {
 protected:
  ReplaceFn *replace_ = Method<ReplaceFn>(kReplace);
};

TEST_F(RandomBytesTest, LengthLabelAndRangeOfEachKind) {
  struct Case {
    int32_t length;
    unsigned char ascii;
    uint32_t label;
  } cases[] = {{1, 0, kEncodingRawBytes}, {1, 1, kEncodingASCII}, {7, 1, kEncodingASCII},
               {9, 0, kEncodingRawBytes}, {1000, 0, kEncodingRawBytes},
               {1000, 1, kEncodingASCII}, {37, 2, kEncodingASCII}, {37, 0xFF, kEncodingASCII}};
  for (const Case &c : cases) {
    qxjtest::Result r = Call(random_, c.length, c.ascii);
    EXPECT_EQ(r.encoding(), c.label) << c.length << " " << int{c.ascii};
    const std::string bytes = r.bytes();
    EXPECT_EQ(bytes.size(), static_cast<size_t>(c.length));
    if (c.ascii != 0) {
      for (unsigned char b : bytes) EXPECT_TRUE(b >= 32 && b <= 127) << int{b};
    }
  }
  // Calls in a row continue one sequence rather than start it again.
  EXPECT_NE(Call(random_, 64, 0).bytes(), Call(random_, 64, 0).bytes());
  EXPECT_NE(Call(random_, 64, 1).bytes(), Call(random_, 64, 1).bytes());
}

// Where the C library's generator is per thread, every thread that did not seed it
// starts in the same state. Each thread here puts rand() in one state before its
// first call, and the threads must still draw different bytes.
TEST_F(RandomBytesTest, ConcurrentThreadsDrawDifferentBytes) {
  constexpr int kThreads = 6;
  std::vector<std::string> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::srand(7);
      drawn[t] = Call(random_, 32, 0).bytes() + Call(random_, 32, 1).bytes();
    });
  }
  for (std::thread &t : threads) t.join();
  const std::set<std::string> distinct(drawn.begin(), drawn.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  for (const std::string &d : drawn) EXPECT_EQ(d.size(), 64u);
}

// Two hosts loaded in the same second used to seed alike and print the same bytes.
TEST(RandomBytesProcessTest, ConcurrentProcessesDrawDifferentBytes) {
  std::vector<std::string> argv = qxjtest::TargetCommand(QXJ_QXJ_PATH);
  argv.insert(argv.end(), {"call", "RandomBytesStringQXJ", "48"});
  qxjtest::ProcessResult runs[2];
  std::thread first([&] { runs[0] = qxjtest::RunProcess(argv); });
  runs[1] = qxjtest::RunProcess(argv);
  first.join();
  for (const qxjtest::ProcessResult &r : runs) {
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GE(r.out.size(), 48u);
  }
  EXPECT_NE(runs[0].out, runs[1].out);
}

TEST_F(RandomBytesTest, CoversTheWholeRangeOfEachKind) {
  std::set<unsigned char> ascii, raw;
  for (unsigned char c : Call(random_, 20000, 1).bytes()) ascii.insert(c);
  for (unsigned char c : Call(random_, 20000, 0).bytes()) raw.insert(c);
  EXPECT_EQ(ascii.size(), 96u);
  EXPECT_EQ(*ascii.begin(), 32);
  EXPECT_EQ(*ascii.rbegin(), 127);  // DEL is among them
  EXPECT_EQ(raw.size(), 256u);      // 0 included
}

// Lengths the builder cannot take are refused before anything is allocated or drawn.
TEST_F(RandomBytesTest, LengthsOutsideTheLimitsGiveNil) {
  for (int32_t length : {0, -1, -1000, INT32_MIN, INT32_MAX}) {
    std::srand(5);
    for (unsigned char ascii : {0, 1}) EXPECT_TRUE(Call(random_, length, ascii).nil()) << length;
    const int next = std::rand();
    std::srand(5);
    EXPECT_EQ(next, std::rand()) << "generator advanced for " << length;
  }
}

TEST_F(RandomBytesTest, HostThatBuildsNoStringGivesNil) {
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(random_, 10, 0).nil());
  EXPECT_TRUE(Call(random_, 10, 1).nil());
}

TEST_F(ReplaceNonPrintableTest, ReplacesEachByteOutsidePrintableAscii) {
  struct Case {
    std::string bytes;
    uint32_t encoding;
    int32_t replacevalue;
    std::string expected;
  } cases[] = {
      {"a\tb", kEncodingASCII, 46, "a.b"},
      {"\r\n", kEncodingASCII, 46, ".."},
      {" ~\x7F", kEncodingASCII, 46, " ~\x7F"},  // space and DEL stay
      {std::string("\x80\0\x1F", 3), kEncodingRawBytes, 46, "..."},
      {"\xC3\xA9", kEncodingUTF8, 46, ".."},  // each byte of a UTF-8 "é" on its own
      {"x\x01y", kEncodingASCII, 63, "x?y"},
      {"x\x01y", kEncodingASCII, 256 + 63, "x?y"},
      {"x\x01y", kEncodingASCII, -1, "x\xFFy"},
      {"\x01\x02", kEncodingASCII, 0, std::string(2, '\0')},  // zero bytes keep the length
      {std::string("A\0", 2), kEncodingUTF16, 46, "A."},      // stored bytes, not text
  };
  for (const Case &c : cases) {
    Str s(c.bytes, c.encoding);
    qxjtest::Result r = Call(replace_, s, c.replacevalue);
    EXPECT_EQ(qxjtest::ToHex(r.bytes()), qxjtest::ToHex(c.expected)) << qxjtest::ToHex(c.bytes);
    EXPECT_EQ(r.encoding(), kEncodingASCII);
  }
}

TEST_F(ReplaceNonPrintableTest, EveryByteValue) {
  std::string all, expected;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    expected += static_cast<char>(b >= 32 && b <= 127 ? b : '#');
  }
  Str s = Str::Raw(all);
  EXPECT_EQ(Call(replace_, s, '#').bytes(), expected);
}

TEST_F(ReplaceNonPrintableTest, NilAndEmptyGiveNil) {
  Str nil, empty = Str::Raw("");
  EXPECT_TRUE(Call(replace_, nil, 46).nil());
  EXPECT_TRUE(Call(replace_, empty, 46).nil());
  qxjhost::config().fail_build_string = true;
  Str s = Str::Raw("abc");
  EXPECT_TRUE(Call(replace_, s, 46).nil());
}

}  // namespace
