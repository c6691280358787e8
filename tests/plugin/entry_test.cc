// Loading the plugin: interface-version negotiation, seeding, the registered table,
// and the two methods that hand strings to the host's converter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <ctime>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::PluginTest;
using qxjtest::Str;

// Loads the plugin into a reference host under different host settings and checks what it
// registered and how two of its methods behave. Host settings are global, so the tests reset them,
// change them before loading whatever the load must see, and reset them again at the end. This
// table is the expected registration: it is compared row by row as exact text, so spacing, letter
// case and order all count, and overloads take a row each.
const char *const kDeclarations[] = {
    "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock",
    "_yDecodeStringQXJ(data as string) as string",
    "JaroWinklerDistanceQXJ(a as string, b as string) as double",
    "LevenshteinDistanceQXJ(a as string, b as string) as double",
    "ScientificStrQXJ(d as double, digits as integer) as string",
    "StrQXJ(d as double) as string",
    "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string",
    "StrCompBytesQXJ(a as string, b as string) as integer",
    "StrCompCharactersQXJ(a as string, b as string) as integer",
    "CountOccurancesQXJ(s as string, find as string) as integer",
    "DetectUnicodeMarkersQXJ(s as string) as integer",
    "GetUnicodeMarkersQXJ(kind as integer) as string",
    "StringIsHTMLreadyQXJ(s as string) as boolean",
    "StringANDQXJ(a as string,b as string) as string",
    "StringORQXJ(a as string,b as string) as string",
    "StringXORQXJ(a as string,b as string) as string",
    "StringXOR2QXJ(a as string,b as string) as string",
    "UnicodeStringQXJ(s as string) as string",
    "NativeStringQXJ(s as string) as string",
    "DecodingFromMySQLQXJ(s as string) as string",
    "EncodingToHTMLQXJ(s as string) as string",
    "DecodingFromHTMLQXJ(s as string) as string",
    "EncodingToURLQXJ(s as string) as string",
    "EncodingToURLQXJ(s as string, options as integer) as string",
    "DecodingFromURLQXJ(s as string) as string",
    "DecodingFromURLQXJ(s as string, options as integer) as string",
    "EncodingToQuotedPrintableQXJ(s as string) as string",
    "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string",
    "DecodingFromQuotedPrintableQXJ(s as string) as string",
    "HexstringQXJ(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as string, spacer as string,filler as string) as string",
    "EncodingToISO8859QXJ(s as string) as string",
    "DecodingFromISO8859QXJ(s as string) as string",
    "EncodingToCP1252QXJ(s as string) as string",
    "DecodingFromCP1252QXJ(s as string) as string",
    "EncodingToHexQXJ(s as string) as string",
    "DecodingFromHexQXJ(s as string) as string",
    "ReplaceNonPrintableCharactersQXJ(s as string, replacevalue as integer=46) as string",
    "IsASCIIStringQXJ(s as string) as boolean",
    "IsASCIIStringQXJ(s as string, mode as integer) as boolean",
    "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string",
    "RemoveHTMLTagsWithQXJ(AsciiTextWithTags as string, Replacement as string) as string",
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, f as string) as string",
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string) as string",
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string) as string",
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string) as string",
    "ConcatBinaryStringsQXJ(a as string, b as string) as string",
    "SQLReplaceBooleanQXJ(SQL as string) as string",
};

TEST(PluginEntryTest, RegistersEveryDeclarationInOrder) {
  qxjhost::Reset();
  auto plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  // Stops the test on a count mismatch, so the loop below cannot index past the registered
  // methods.
  ASSERT_EQ(plugin->methods().size(), std::size(kDeclarations));
  for (size_t i = 0; i < std::size(kDeclarations); ++i) {
    EXPECT_EQ(plugin->methods()[i].declaration, kDeclarations[i]) << "row " << i + 1;
    EXPECT_EQ(plugin->methods()[i].flags, 4u);
    EXPECT_NE(plugin->methods()[i].function, nullptr);
  }
}

// Each case needs a fresh load, because the version is negotiated while the plugin loads. The
// cases sit on both sides of each threshold: 2013.02 still gives 11 and 2013.03 gives 12. A host
// with no version, or with NaN, which fails every ordered comparison, must get the lowest value,
// 9.
TEST(PluginEntryTest, NegotiatesTheInterfaceVersion) {
  struct Case {
    std::optional<double> host;
    int32_t expected;
  } cases[] = {
      {2013.03, 12}, {2014.0, 12}, {2013.02, 11}, {2013.0, 11}, {2012.99, 10},
      {2012.0, 10},  {2011.0, 9},  {0.0, 9},      {std::nullopt, 9},
      {std::numeric_limits<double>::quiet_NaN(), 9},
  };
  for (const Case &c : cases) {
    qxjhost::Reset();
    qxjhost::config().version = c.host;
    auto plugin = qxjtest::LoadPlugin();
    ASSERT_NE(plugin, nullptr);
    // The -1.0 only labels the case without a host version in a failure message.
    EXPECT_EQ(plugin->registered_version(), c.expected) << (c.host ? *c.host : -1.0);
  }
  qxjhost::Reset();
}

// With both registration entry points hidden, the load itself must still succeed: the plugin
// object exists, its method list is empty and the recorded version stays at -1.
TEST(PluginEntryTest, HostWithoutRegistrationGetsNoMethods) {
  qxjhost::Reset();
  qxjhost::config().hidden = {"PluginRegisterMethod", "RegisterPluginVersion"};
  auto plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(plugin->methods().empty());
  EXPECT_EQ(plugin->registered_version(), -1);
  qxjhost::Reset();
}

TEST(PluginEntryTest, SeedsTheGeneratorOnlyInTheRuntime) {
  qxjhost::Reset();
  qxjhost::config().in_runtime = false;
  // Learns the first number that seed 12345 gives, then seeds again so that the load runs with the
  // generator in a known state. If loading seeded the generator or drew a number, the next draw
  // would not be the first one of this sequence.
  std::srand(12345);
  const int first = std::rand();
  std::srand(12345);
  auto outside = qxjtest::LoadPlugin();
  EXPECT_EQ(std::rand(), first);

  qxjhost::config().in_runtime = true;
  std::srand(12345);
  // The plugin is expected to seed with the time in seconds, and the clock may tick during the
  // load. The two readings bracket it: a start of 100 and an end of 101 mean that seeds 100 and
  // 101 are both tried.
  const std::time_t start = std::time(nullptr);
  auto inside = qxjtest::LoadPlugin();
  const std::time_t end = std::time(nullptr);
  // Must be drawn before the loop, which seeds the generator again for each candidate second.
  const int seeded = std::rand();
  bool matches = false;
  for (std::time_t t = start; t <= end; ++t) {
    std::srand(static_cast<unsigned>(t));
    matches = matches || std::rand() == seeded;
  }
  EXPECT_TRUE(matches);
  qxjhost::Reset();
}

class ConversionMethodsTest : public PluginTest {};

// Checks both directions, then nil input, then a failing converter, in that order because the
// failure switch stays on once it is set.
TEST_F(ConversionMethodsTest, HandStringsToTheConverter) {
  using Fn = REALstring(REALstring);
  Fn *unicode = Method<Fn>("UnicodeStringQXJ(s as string) as string");
  Fn *native = Method<Fn>("NativeStringQXJ(s as string) as string");

  // The last character, U+1F600, lies outside the basic plane, so its UTF-16 form needs a
  // surrogate pair: the text is seven bytes in UTF-8 and four units, or eight bytes, in UTF-16.
  Str utf8 = Str::Text("h\xC3\xA9\xF0\x9F\x98\x80");
  auto u = Call(unicode, utf8);
  EXPECT_EQ(u.encoding(), kEncodingUTF16);
  EXPECT_EQ(u.bytes(), qxjhost::Bytes(Str::Text("h\xC3\xA9\xF0\x9F\x98\x80", kEncodingUTF16)));

  Str utf16 = Str::Text("h\xC3\xA9", kEncodingUTF16);
  auto n = Call(native, utf16);
  EXPECT_EQ(n.encoding(), kEncodingUTF8);
  EXPECT_EQ(n.bytes(), "h\xC3\xA9");

  EXPECT_TRUE(Call(unicode, Str()).nil());
  EXPECT_TRUE(Call(native, Str()).nil());

  // Reuses the string that converted correctly above, so a nil result here can only come from the
  // switched-on failure.
  qxjhost::config().fail_convert_string = true;
  EXPECT_TRUE(Call(native, utf16).nil());
}

TEST(ConversionMethodsHiddenTest, NilWithoutConverter) {
  qxjhost::Reset();
  // Hidden before the load, so that the plugin never sees the converter. Both methods must then
  // answer nil even for plain ASCII text.
  qxjhost::config().hidden = {"REALConvertString"};
  auto plugin = qxjtest::LoadPlugin();
  using Fn = REALstring(REALstring);
  Str s = Str::Text("abc");
  EXPECT_TRUE(Call(plugin->Get<Fn>("NativeStringQXJ(s as string) as string"), s).nil());
  EXPECT_TRUE(Call(plugin->Get<Fn>("UnicodeStringQXJ(s as string) as string"), s).nil());
  qxjhost::Reset();
}

}  // namespace
