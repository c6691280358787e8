// The plugin's own conversions against the host's: every method that takes strings,
// called on an instance loaded with QXJ_FAST_PATHS=off beside the usual one, on every
// host path and on hosts that lack an entry point the fast paths stand in for, must
// give the same result (nil, bytes and label, or the same number), on generated valid
// and invalid text and on the cases that must go to the host.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/invoke.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Result;
using qxjtest::Str;
using qxjtest::ToHex;
using StringFn = REALstring(REALstring);

// Host paths, and hosts whose missing entry point sends the plugin the host's way.
std::vector<qxjtest::HostPath> Hosts() {
  std::vector<qxjtest::HostPath> hosts = qxjtest::HostPaths();
  hosts.push_back({"host without REALSetStringEncoding",
                   [](qxjhost::Config &c) { c.hidden.insert("REALSetStringEncoding"); }});
  hosts.push_back({"host without REALConvertString",
                   [](qxjhost::Config &c) { c.hidden.insert("REALConvertString"); }});
  hosts.push_back({"older host without REALConvertString",
                   [](qxjhost::Config &c) {
                     c.version = 2011.0;
                     c.hidden.insert("REALConvertString");
                   }});
  hosts.push_back({"host without string-data service or REALConvertString",
                   [](qxjhost::Config &c) {
                     c.hidden.insert("PluginGetStringData");
                     c.hidden.insert("REALConvertString");
                   }});
  hosts.push_back({"older host without REALGetStringEncoding",
                   [](qxjhost::Config &c) {
                     c.version = 2011.0;
                     c.hidden.insert("REALGetStringEncoding");
                   }});
  return hosts;
}

struct Input {
  std::string bytes;
  uint32_t encoding;
  std::string what;
};

std::string RandomBytes(std::mt19937 &rng, size_t n, const std::string &pool) {
  std::string s(n, '\0');
  for (char &c : s) c = pool.empty() ? static_cast<char>(rng()) : pool[rng() % pool.size()];
  return s;
}

// Bytes of every kind under the labels a caller's strings carry: random bytes, ASCII,
// valid UTF-8 of several scripts, broken UTF-8, and all 256 bytes.
std::vector<Input> Inputs() {
  std::mt19937 rng(11);
  std::vector<Input> inputs;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // References among them, a few making one half of a surrogate pair, two halves that
  // make a whole character only together, and unclosed ones that run into what follows.
  const std::string utf8_pool[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                   "&amp;", "&#233;", std::string(1, '\0'), "&eacute;",
                                   "&#xD800;", "&#56320;", "&#xD83D;&#xDE00;", "&#x1F600;",
                                   "&", "&#x41", "&amp"};
  const size_t pool_size = sizeof(utf8_pool) / sizeof(utf8_pool[0]);
  for (size_t n : {1, 17, 64, 1000, 5001}) {
    std::string text, paired;
    while (text.size() < n) text += utf8_pool[rng() % pool_size];
    while (paired.size() < n) {
      const size_t k = rng() % pool_size;
      if (utf8_pool[k] != "&#xD800;" && utf8_pool[k] != "&#56320;") paired += utf8_pool[k];
    }
    for (uint32_t label : {kEncodingRawBytes, kEncodingUTF8, kEncodingUTF16, kEncodingASCII}) {
      const std::string name = " n=" + std::to_string(n) + " label " + std::to_string(label);
      inputs.push_back({RandomBytes(rng, n, ""), label, "random" + name});
      inputs.push_back({RandomBytes(rng, n, "az09 <>&;#"), label, "ascii" + name});
      inputs.push_back({text, label, "utf-8" + name});
      inputs.push_back({paired, label, "utf-8, no lone surrogate reference" + name});
      std::string broken = text;
      broken[rng() % broken.size()] = static_cast<char>(0x80 | (rng() & 0x7F));
      inputs.push_back({broken, label, "broken utf-8" + name});
    }
  }
  // Text whose HTML encoding outgrows its starting buffer several times over.
  std::string wide;
  for (int k = 0; k < 1500; ++k) wide += "\xCF\x91\xF0\x9F\x98\x80<";
  inputs.push_back({wide, kEncodingUTF8, "utf-8 that encodes to four times its length"});
  inputs.push_back({all, kEncodingRawBytes, "every byte"});
  inputs.push_back({all, kEncodingWindowsLatin1, "every byte, Windows-1252"});
  // What only the host may convert: marks first, overlong forms, encoded surrogates,
  // values above U+10FFFF, cut and long sequences; lone, swapped and odd UTF-16 units;
  // and, beside them, a pair and an embedded zero that the plugin converts itself.
  const std::string utf8_cases[] = {
      "\xEF\xBB\xBF" "A", "\xEF\xBF\xBE" "A", "A\xEF\xBB\xBF", "\xC0\x80", "\xC1\xBF",
      "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF0\x8F\xBF\xBF",
      "\xE2\x82", "x\xF0\x9F\x98", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\x80",
      std::string("A\0B", 3), "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF"};
  for (const std::string &c : utf8_cases) {
    for (uint32_t label : {kEncodingUTF8, kEncodingASCII, kEncodingRawBytes})
      inputs.push_back({c, label, "UTF-8 case " + ToHex(c) + " label " + std::to_string(label)});
  }
  const std::vector<uint16_t> utf16_cases[] = {
      {0xFEFF, 0x41}, {0xFFFE, 0x41}, {0x41, 0xFEFF}, {0xD800, 0x41}, {0x41, 0xDC00},
      {0xDC00, 0xD800}, {0xD83D, 0xDE00}, {0x41, 0, 0x42}, {0xFFFF}, {0x7F, 0x80}, {0x41, 0x42}};
  for (const std::vector<uint16_t> &c : utf16_cases) {
    std::string bytes(2 * c.size(), '\0');
    std::memcpy(bytes.data(), c.data(), bytes.size());
    inputs.push_back({bytes, kEncodingUTF16, "UTF-16 case " + ToHex(bytes)});
    inputs.push_back({bytes + "A", kEncodingUTF16, "UTF-16 case with an odd byte " + ToHex(bytes)});
  }
  return inputs;
}

// Every method whose arguments are all strings, each input in turn as its first
// argument and the next ones as the others (short ones only for two or more, which
// include the quadratic metrics).
void ExpectSameResults(const qxjhost::Plugin &fast, const qxjhost::Plugin &host,
                       const std::vector<Input> &inputs) {
  std::vector<Str> strings;
  for (const Input &in : inputs) strings.emplace_back(in.bytes, in.encoding);
  for (size_t k = 0; k < fast.methods().size(); ++k) {
    qxjtest::Signature sig;
    ASSERT_TRUE(qxjtest::ParseDeclaration(fast.methods()[k].declaration, &sig));
    bool strings_only = !sig.params.empty();
    for (qxjtest::Type t : sig.params) strings_only = strings_only && t == qxjtest::Type::kString;
    if (!strings_only) continue;
    ASSERT_EQ(host.methods()[k].declaration, fast.methods()[k].declaration);
    for (size_t i = 0; i < inputs.size(); ++i) {
      std::vector<qxjtest::Value> args;
      bool short_enough = true;
      for (size_t j = 0; j < sig.params.size(); ++j) {
        const size_t at = (i + j) % inputs.size();
        if (sig.params.size() > 1 && inputs[at].bytes.size() > 1000) short_enough = false;
        qxjtest::Value v;
        v.s = strings[at].get();
        args.push_back(v);
      }
      if (!short_enough) continue;
      qxjtest::Value a, b;
      ASSERT_TRUE(qxjtest::Invoke(fast.methods()[k].function, sig, args, &a));
      ASSERT_TRUE(qxjtest::Invoke(host.methods()[k].function, sig, args, &b));
      EXPECT_EQ(qxjtest::Describe(a), qxjtest::Describe(b))
          << fast.methods()[k].declaration << ", " << inputs[i].what;
      qxjtest::ReleaseValue(a);
      qxjtest::ReleaseValue(b);
    }
  }
}

TEST(FastPathsTest, EveryMethodGivesTheHostsResultOnEveryHost) {
  const std::vector<Input> inputs = Inputs();
  for (const qxjtest::HostPath &path : Hosts()) {
    SCOPED_TRACE(path.name);
    qxjhost::Reset();
    path.configure(qxjhost::config());
    std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
    std::unique_ptr<qxjhost::Plugin> host = qxjtest::LoadPluginWithFastPathsOff();
    ASSERT_TRUE(fast != nullptr && host != nullptr);
    ExpectSameResults(*fast, *host, inputs);
  }
  qxjhost::Reset();
}

// The host converts a result only where its conversion decides it: units holding an
// unpaired surrogate, or every result on an instance with the fast paths off.
TEST(FastPathsTest, ResultsGoToTheHostOnlyWhereItDecides) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
  std::unique_ptr<qxjhost::Plugin> host = qxjtest::LoadPluginWithFastPathsOff();
  ASSERT_TRUE(fast != nullptr && host != nullptr);
  const struct {
    const char *declaration;
    const char *text;
    int conversions;  // by the instance with the fast paths on
  } cases[] = {
      {"DecodingFromHTMLQXJ(s as string) as string", "&eacute;&#x1F600;&#xD83D;&#xDE00;", 0},
      {"DecodingFromHTMLQXJ(s as string) as string", "a&#xD800;", 1},
      {"DecodingFromHTMLQXJ(s as string) as string", "&#xDE00;&#xD83D;", 1},
      {"DecodingFromHTMLQXJ(s as string) as string", "&#xD83D;", 1},
      {"DecodingFromISO8859QXJ(s as string) as string", "\xFF\x80", 0},
      {"DecodingFromCP1252QXJ(s as string) as string", "\x81\x80", 0},
  };
  for (const auto &c : cases) {
    Str s = Str::Text(c.text);
    for (const qxjhost::Plugin *p : {fast.get(), host.get()}) {
      const int64_t before = qxjhost::CallCount("REALConvertString");
      Result r = Call(p->Get<StringFn>(c.declaration), s.get());
      EXPECT_FALSE(r.nil()) << c.declaration << " " << c.text;
      EXPECT_EQ(qxjhost::CallCount("REALConvertString") - before, p == fast.get() ? c.conversions : 1)
          << c.declaration << " " << c.text;
    }
  }
  qxjhost::Reset();
}

// On an older host every view the host makes is one conversion: the plugin makes the
// views the stored bytes decide and leaves the rest to the host.
TEST(FastPathsTest, ViewsGoToTheHostOnlyWhereItDecides) {
  qxjhost::Reset();
  qxjhost::config().version = 2011.0;
  std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
  ASSERT_NE(fast, nullptr);
  const char *const html = "EncodingToHTMLQXJ(s as string) as string";    // UTF-16 view
  const char *const tags = "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string";  // UTF-8
  const char *const hex = "DecodingFromHexQXJ(s as string) as string";    // ASCII view
  auto utf16 = [](std::initializer_list<uint16_t> units) {
    return std::string(reinterpret_cast<const char *>(units.begin()), 2 * units.size());
  };
  const struct {
    const char *declaration;
    std::string bytes;
    uint32_t encoding;
    int conversions;
  } cases[] = {
      {html, "caf\xC3\xA9 \xF0\x9F\x98\x80", kEncodingUTF8, 0},
      {html, "\xEF\xBB\xBF" "caf\xC3\xA9", kEncodingUTF8, 1},  // a mark first
      {html, "caf\xC3", kEncodingUTF8, 1},                      // cut
      {html, "\xED\xA0\x80", kEncodingUTF8, 1},                 // an encoded surrogate
      {html, "caf\xE9", kEncodingMacRoman, 1},                  // another encoding
      {html, "caf\xE9", kEncodingRawBytes, 1},                  // read as Mac Roman
      {tags, utf16({0x63, 0xE9, 0xD83D, 0xDE00}), kEncodingUTF16, 0},
      {tags, utf16({0x63, 0xD83D}), kEncodingUTF16, 1},          // an unpaired surrogate
      {tags, utf16({0xFEFF, 0x63}), kEncodingUTF16, 1},
      {hex, "4142", kEncodingUTF8, 0},
      {hex, utf16({0x34, 0x31}), kEncodingUTF16, 0},
      {hex, "41\xC3\xA9", kEncodingUTF8, 1},                      // not ASCII
      {hex, utf16({0x34, 0xE9}), kEncodingUTF16, 1},
  };
  for (const auto &c : cases) {
    Str s(c.bytes, c.encoding);
    const int64_t before = qxjhost::CallCount("REALConvertString");
    Result r = Call(fast->Get<StringFn>(c.declaration), s.get());
    EXPECT_FALSE(r.nil()) << c.declaration << " " << ToHex(c.bytes);
    EXPECT_EQ(qxjhost::CallCount("REALConvertString") - before, c.conversions)
        << c.declaration << " " << ToHex(c.bytes);
  }
  qxjhost::Reset();
}

// A failing builder leaves the result to the host's way, which fails as it always did.
TEST(FastPathsTest, FailedBuildsGiveNilAsBefore) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
  ASSERT_NE(fast, nullptr);
  Str s = Str::Raw("caf\xE9 \x80");
  qxjhost::config().fail_build_string = true;
  for (const char *declaration : {"DecodingFromISO8859QXJ(s as string) as string",
                                  "DecodingFromCP1252QXJ(s as string) as string"}) {
    const int64_t builds = qxjhost::CallCount("REALBuildString");
    EXPECT_TRUE(Call(fast->Get<StringFn>(declaration), s.get()).nil()) << declaration;
    // The direct build, then the host's way's build of UTF-16 units.
    EXPECT_EQ(qxjhost::CallCount("REALBuildString"), builds + 2) << declaration;
  }
  qxjhost::Reset();
}

}  // namespace
