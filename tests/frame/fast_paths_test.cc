// The plugin's own conversions against the host's: every method whose text or result a
// fast path makes, called on an instance loaded with QXJ_FAST_PATHS=off beside the
// usual one, on every host path and on hosts that lack an entry point the fast paths
// stand in for, must give the same result (nil, bytes and label).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Result;
using qxjtest::Str;
using qxjtest::ToHex;
using StringFn = REALstring(REALstring);

std::unique_ptr<qxjhost::Plugin> LoadWithFastPathsOff() {
#if defined(_WIN32)
  _putenv_s("QXJ_FAST_PATHS", "off");
#else
  setenv("QXJ_FAST_PATHS", "off", 1);
#endif
  std::unique_ptr<qxjhost::Plugin> p = qxjtest::LoadPlugin();
#if defined(_WIN32)
  _putenv_s("QXJ_FAST_PATHS", "");
#else
  unsetenv("QXJ_FAST_PATHS");
#endif
  return p;
}

// Host paths, and hosts whose missing entry point sends the plugin the host's way.
std::vector<qxjtest::HostPath> Hosts() {
  std::vector<qxjtest::HostPath> hosts = qxjtest::HostPaths();
  hosts.push_back({"host without REALSetStringEncoding",
                   [](qxjhost::Config &c) { c.hidden.insert("REALSetStringEncoding"); }});
  hosts.push_back({"host without REALConvertString",
                   [](qxjhost::Config &c) { c.hidden.insert("REALConvertString"); }});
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
  // References among them, a few making one half of a surrogate pair, and two halves
  // that make a whole character only together.
  const std::string utf8_pool[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                   "&amp;", "&#233;", std::string(1, '\0'), "&eacute;",
                                   "&#xD800;", "&#56320;", "&#xD83D;&#xDE00;", "&#x1F600;"};
  const size_t pool_size = sizeof(utf8_pool) / sizeof(utf8_pool[0]);
  for (size_t n : {1, 15, 16, 17, 64, 1000, 70001}) {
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
  inputs.push_back({all, kEncodingRawBytes, "every byte"});
  inputs.push_back({all, kEncodingWindowsLatin1, "every byte, Windows-1252"});
  return inputs;
}

void ExpectSameResult(const qxjhost::Plugin &fast, const qxjhost::Plugin &host,
                      const char *declaration, const std::vector<Input> &inputs) {
  StringFn *a = fast.Get<StringFn>(declaration);
  StringFn *b = host.Get<StringFn>(declaration);
  ASSERT_TRUE(a != nullptr && b != nullptr) << declaration;
  for (const Input &in : inputs) {
    Str s(in.bytes, in.encoding);
    Result ra = Call(a, s.get());
    Result rb = Call(b, s.get());
    ASSERT_EQ(ra.nil(), rb.nil()) << declaration << ", " << in.what;
    ASSERT_EQ(ra.encoding(), rb.encoding()) << declaration << ", " << in.what;
    ASSERT_EQ(ToHex(ra.bytes()), ToHex(rb.bytes())) << declaration << ", " << in.what;
  }
}

TEST(FastPathsTest, DirectResultsAreTheHostsOnEveryHost) {
  const std::vector<Input> inputs = Inputs();
  for (const qxjtest::HostPath &path : Hosts()) {
    SCOPED_TRACE(path.name);
    qxjhost::Reset();
    path.configure(qxjhost::config());
    std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
    std::unique_ptr<qxjhost::Plugin> host = LoadWithFastPathsOff();
    ASSERT_TRUE(fast != nullptr && host != nullptr);
    for (const char *declaration : {"DecodingFromISO8859QXJ(s as string) as string",
                                    "DecodingFromCP1252QXJ(s as string) as string",
                                    "DecodingFromHTMLQXJ(s as string) as string"})
      ExpectSameResult(*fast, *host, declaration, inputs);
  }
  qxjhost::Reset();
}

// The host converts a result only where its conversion decides it: units holding an
// unpaired surrogate, or every result on an instance with the fast paths off.
TEST(FastPathsTest, ResultsGoToTheHostOnlyWhereItDecides) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> fast = qxjtest::LoadPlugin();
  std::unique_ptr<qxjhost::Plugin> host = LoadWithFastPathsOff();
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
