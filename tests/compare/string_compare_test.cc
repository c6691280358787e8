// Byte-wise and character-wise ordering through the reference host, on current and
// older hosts, with the bytes after each string's text set so that a read past a
// view changes the result.
#include <array>
#include <optional>
#include <string>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;
using CompareFn = int32_t(REALstring, REALstring);

constexpr char kBytes[] = "StrCompBytesQXJ(a as string, b as string) as integer";
constexpr char kChars[] = "StrCompCharactersQXJ(a as string, b as string) as integer";

constexpr double kHostVersions[] = {2013.03, 2012.0};  // string-data service, in place

// Bytes after every host string: zeros, and bytes above anything in the tables.
constexpr std::array<unsigned char, 4> kTails[] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};

using Arg = std::optional<std::string>;  // nullopt: nil

Str Make(const Arg &a, uint32_t encoding) {
  return a.has_value() ? Str(*a, encoding) : Str();
}

std::string Show(const Arg &a) { return a.has_value() ? "\"" + qxjtest::ToHex(*a) + "\"" : "nil"; }

std::string Z(const char *bytes, size_t n) { return std::string(bytes, n); }

struct Order {
  Arg a, b;
  int32_t expected;
};

// Orders that hold for stored bytes in one encoding, so for both methods.
const Order kByteOrders[] = {
    {std::nullopt, std::nullopt, 0},
    {std::nullopt, "a", -1},
    {"a", std::nullopt, 1},
    {std::nullopt, "", -1},  // nil comes before every string, even the empty one
    {"", std::nullopt, 1},
    {"", "", 0},
    {"", "a", -1},
    {"abc", "abd", -1},
    {"abd", "abc", 1},
    {"abc", "abc", 0},
    {"ab", "abc", -1},  // a prefix sorts first
    {"abc", "ab", 1},
    {"\x80", "z", 1},  // unsigned bytes
    {"z", "\x80", -1},
    {"\xFF", Z("\0", 1), 1},  // the sign of the difference, not its size
    {Z("\0", 1), "\xFF", -1},
    {"ab", Z("ab\0", 3), -1},  // the longer run goes on with a zero byte
    {Z("ab\0", 3), "ab", 1},
    {"", Z("\0", 1), -1},
    {Z("a\0b", 3), Z("a\0c", 3), -1},  // bytes after a zero still count
    {Z("a\0c", 3), Z("a\0b", 3), 1},
    {Z("a\0b", 3), Z("a\0b", 3), 0},
};

void ExpectByteOrders(CompareFn *fn, const std::string &where) {
  for (const Order &c : kByteOrders) {
    Str a = Make(c.a, kEncodingRawBytes);
    Str b = Make(c.b, kEncodingRawBytes);
    EXPECT_EQ(Call(fn, a, b), c.expected) << where << Show(c.a) << " vs " << Show(c.b);
  }
}

TEST(StringCompareTest, ByteOrderOnEveryHostAndTail) {
  for (double version : kHostVersions) {
    for (const auto &tail : kTails) {
      qxjhost::Reset();
      qxjhost::config().version = version;
      qxjhost::config().tail = tail;
      auto p = qxjtest::LoadPlugin();
      ASSERT_NE(p, nullptr);
      const std::string where =
          "host " + std::to_string(version) + " tail " + std::to_string(tail[0]) + ": ";
      ExpectByteOrders(p->Get<CompareFn>(kBytes), "bytes, " + where);
      ExpectByteOrders(p->Get<CompareFn>(kChars), "chars, " + where);
    }
  }
  qxjhost::Reset();
}

struct Mixed {
  Arg a;
  uint32_t ea;
  Arg b;
  uint32_t eb;
  int32_t bytes, chars;
};

// Strings in different encodings: the bytes as stored against the UTF-8 forms.
const Mixed kMixed[] = {
    {"\xC3\xA9", kEncodingUTF8, "\xE9", kEncodingLatin1, -1, 0},      // é, é
    {"\xE9", kEncodingLatin1, "\xC3\xA9", kEncodingUTF8, 1, 0},
    {"\x8E", kEncodingRawBytes, "\xC3\xA9", kEncodingUTF8, -1, 0},    // RawBytes as Mac Roman
    {"\xE9", kEncodingLatin1, "\xC3\xAA", kEncodingUTF8, 1, -1},      // é before ê as text
    {Z("\xE9\0", 2), kEncodingUTF16, "\xC3\xA9", kEncodingUTF8, 1, 0},
    {"ab", kEncodingLatin1, Z("ab\0", 3), kEncodingUTF8, -1, -1},
    {"b", kEncodingUTF8, "a", kEncodingASCII, 1, 1},
    {std::nullopt, kEncodingUTF8, "a", kEncodingUTF8, -1, -1},        // nil is RawBytes
    {"a", kEncodingUTF8, std::nullopt, kEncodingUTF8, 1, 1},
    {"", kEncodingUTF8, std::nullopt, kEncodingUTF8, 1, 0},  // as text nil is empty
    {"", kEncodingUTF16, "", kEncodingUTF8, 0, 0},
    // Both UTF-16: stored bytes in host order (little-endian here), not code points,
    // so U+0100 (00 01) sorts before "A" (41 00).
    {Z("\x00\x01", 2), kEncodingUTF16, Z("A\0", 2), kEncodingUTF16, -1, -1},
};

TEST(StringCompareTest, CharactersCompareTheTextAcrossEncodings) {
  for (double version : kHostVersions) {
    for (const auto &tail : kTails) {
      qxjhost::Reset();
      qxjhost::config().version = version;
      qxjhost::config().tail = tail;
      auto p = qxjtest::LoadPlugin();
      ASSERT_NE(p, nullptr);
      CompareFn *bytes = p->Get<CompareFn>(kBytes);
      CompareFn *chars = p->Get<CompareFn>(kChars);
      for (const Mixed &c : kMixed) {
        Str a = Make(c.a, c.ea);
        Str b = Make(c.b, c.eb);
        const std::string what = "host " + std::to_string(version) + " tail " +
                                 std::to_string(tail[0]) + ": " + Show(c.a) + " vs " + Show(c.b);
        EXPECT_EQ(Call(bytes, a, b), c.bytes) << what;
        EXPECT_EQ(Call(chars, a, b), c.chars) << what;
      }
    }
  }
  qxjhost::Reset();
}

TEST(StringCompareTest, ConvertsNothingWhenTheEncodingsAgree) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  Str a = Str::Text("caf\xC3\xA9", kEncodingUTF16);
  Str b = Str::Text("cafe", kEncodingUTF16);
  const int64_t converted = qxjhost::CallCount("REALConvertString");
  const int64_t copied = qxjhost::CallCount("PluginGetStringData");
  EXPECT_EQ(Call(p->Get<CompareFn>(kChars), a, b), 1);
  EXPECT_EQ(qxjhost::CallCount("REALConvertString"), converted);
  // One record each, both of the bytes as stored.
  EXPECT_EQ(qxjhost::CallCount("PluginGetStringData"), copied + 2);
}

TEST(StringCompareTest, WithoutTheEncodingServiceBothCountAsOneEncoding) {
  qxjhost::Reset();
  qxjhost::config().hidden = {"REALGetStringEncoding"};
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  Str utf8("\xC3\xA9", kEncodingUTF8);
  Str latin1("\xE9", kEncodingLatin1);
  EXPECT_EQ(Call(p->Get<CompareFn>(kChars), utf8, latin1), -1);  // C3 before E9
  qxjhost::Reset();
}

TEST(StringCompareTest, BytesTheHostDoesNotDeliverCompareAsNil) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  ASSERT_NE(p, nullptr);
  Str abc("abc", kEncodingUTF8);
  Str abd("abd", kEncodingUTF8);
  Str latin1("abd", kEncodingLatin1);
  qxjhost::config().fail_get_string_data = true;
  EXPECT_EQ(Call(p->Get<CompareFn>(kBytes), abc, abd), 0);
  EXPECT_EQ(Call(p->Get<CompareFn>(kChars), abc, abd), 0);
  EXPECT_EQ(Call(p->Get<CompareFn>(kChars), abc, latin1), 0);  // both empty texts
  qxjhost::Reset();
}

}  // namespace
