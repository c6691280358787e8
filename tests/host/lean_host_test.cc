// The lean host: the same results as the full one, reference counts still kept, and
// nothing counted. Strings made under it are all released before the host is reset,
// since the full host would not know them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/plugin_test.h"

namespace {

using Unary = REALstring(REALstring);
using CountFn = int32_t(REALstring, REALstring);

struct Outcome {
  std::string bytes;
  uint32_t encoding;
  int32_t count;
  bool operator==(const Outcome &) const = default;
};

// Calls that take a view in place, one the host converts into a copy, one that builds
// its result through the converter, and a count; each argument's references must be
// back to one afterwards.
std::vector<Outcome> RunSample(const qxjhost::Plugin &p) {
  std::vector<Outcome> out;
  const std::string text = "caf\xC3\xA9 <b>&amp; \xE2\x82\xAC the end";
  for (const char *decl : {"EncodingToHexQXJ(s as string) as string",
                           "EncodingToHTMLQXJ(s as string) as string",
                           "DecodingFromHTMLQXJ(s as string) as string",
                           "UnicodeStringQXJ(s as string) as string"}) {
    Unary *f = p.Get<Unary>(decl);
    EXPECT_NE(f, nullptr) << decl;
    if (f == nullptr) continue;
    for (uint32_t encoding : {kEncodingUTF8, kEncodingUTF16}) {
      REALstring arg = qxjhost::NewText(text, encoding);
      REALstring r = f(arg);
      EXPECT_EQ(qxjhost::References(arg), 1) << decl;
      EXPECT_EQ(qxjhost::References(r), 1) << decl;
      out.push_back({qxjhost::Bytes(r), qxjhost::Encoding(r), 0});
      qxjhost::Release(r);
      qxjhost::Release(arg);
    }
  }
  CountFn *count = p.Get<CountFn>("CountOccurancesQXJ(s as string, find as string) as integer");
  REALstring s = qxjhost::NewString("the theme of the thesis", kEncodingRawBytes);
  REALstring find = qxjhost::NewString("the", kEncodingRawBytes);
  out.push_back({"", 0, count(s, find)});
  qxjhost::Release(find);
  qxjhost::Release(s);
  return out;
}

TEST(LeanHostTest, GivesTheFullHostsResultsAndCountsNothing) {
  for (double version : {2013.03, 2012.0}) {
    SCOPED_TRACE(version);
    qxjhost::Reset();
    qxjhost::config().version = version;
    auto full_plugin = qxjtest::LoadPlugin();
    ASSERT_NE(full_plugin, nullptr);
    const std::vector<Outcome> full = RunSample(*full_plugin);

    qxjhost::config().lean = true;
    const int64_t builds = qxjhost::CallCount("REALBuildString");
    const qxjhost::Snapshot before = qxjhost::Take();
    const std::vector<Outcome> lean = RunSample(*full_plugin);
    EXPECT_EQ(lean, full);
    EXPECT_EQ(qxjhost::CallCount("REALBuildString"), builds);
    const qxjhost::Snapshot after = qxjhost::Take();
    EXPECT_EQ(after.strings, before.strings);
    EXPECT_EQ(after.string_data, before.string_data);
  }
  qxjhost::Reset();
}

// A string made under the full host and dropped under the lean one leaves the registry.
TEST(LeanHostTest, ReleasesAStringMadeBeforeTheSwitch) {
  qxjhost::Reset();
  REALstring s = qxjhost::NewString("kept", kEncodingRawBytes);
  qxjhost::config().lean = true;
  qxjhost::Release(s);
  qxjhost::config().lean = false;
  EXPECT_EQ(qxjhost::References(s), 0);  // no longer registered, so never followed
  qxjhost::Reset();
}

}  // namespace
