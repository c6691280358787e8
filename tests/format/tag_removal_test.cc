// HTML tag removal, with and without a replacement.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/models/tag_removal_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;

using Remove = REALstring(REALstring);
using RemoveWith = REALstring(REALstring, REALstring);
constexpr const char *kRemove = "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string";
constexpr const char *kRemoveWith =
    "RemoveHTMLTagsWithQXJ(AsciiTextWithTags as string, Replacement as string) as string";

// One row is one call: `text` is the input, and the other two fields use nullptr as a marker, so
// an empty string and an absent one stay distinct.
struct Case {
  const char *text;
  const char *replacement;  // nullptr: RemoveHTMLTagsQXJ
  const char *expected;     // nullptr: nil
};

// The rows pin down a running bracket depth: `<` adds one, `>` takes one away, brackets are
// dropped, and a byte survives only at depth zero. In "a<<b>c>d" the `c` is still at depth one and
// goes. A stray `>` makes the depth negative, which also removes: in "x>>y" the `y` sits at minus
// two and becomes "Z". The replacement is written once per removed byte, not once per tag, so
// "<br>" gives "XX" and the two-byte é gives "XX" as well.
const Case kCases[] = {
    {"a<b>c", nullptr, "ac"},
    {"a<b>c", "X", "aXc"},
    {"a<br>c", "X", "aXXc"},
    {"a<br>c", "--", "a----c"},
    {"a<<b>c>d", nullptr, "ad"},
    {"a>b<c", nullptr, "ac"},
    {"a>b<c", "X", "aXc"},
    {"1 < 2 is true", nullptr, "1 "},
    {"<p>", nullptr, nullptr},
    {"<p>", "X", "X"},
    {"", nullptr, nullptr},
    {"&lt;b&gt;", nullptr, "&lt;b&gt;"},
    {"<\xC3\xA9>", "X", "XX"},
    {"caf\xC3\xA9 <i>au</i> lait", nullptr, "caf\xC3\xA9 au lait"},
    {"<<>>x", "R", "x"},
    {"x>>y", "Z", "xZ"},
};

// Runs the whole table on each host path, as the filter must give the same bytes however the host
// hands over string data.
TEST(TagRemovalTest, Table) {
  qxjtest::ForEachHostPath([](const qxjhost::Plugin &p) {
    Remove *remove = p.Get<Remove>(kRemove);
    RemoveWith *remove_with = p.Get<RemoveWith>(kRemoveWith);
    ASSERT_TRUE(remove && remove_with);
    for (const Case &c : kCases) {
      SCOPED_TRACE(c.text);
      Str text = Str::Text(c.text);
      qxjtest::Result r = c.replacement == nullptr
                              ? Call(remove, text)
                              : Call(remove_with, text, Str::Text(c.replacement));
      // A result with no bytes is nil rather than an empty string, so "<p>" without a replacement
      // gives nil.
      if (c.expected == nullptr) {
        EXPECT_TRUE(r.nil());
        continue;
      }
      EXPECT_EQ(r.bytes(), c.expected);
      EXPECT_EQ(r.encoding(), kEncodingUTF8);
      if (c.replacement == nullptr) {
        // No replacement, an empty one and nil behave alike.
        EXPECT_EQ(Call(remove_with, text, Str()).bytes(), c.expected);
        EXPECT_EQ(Call(remove_with, text, Str::Text("")).bytes(), c.expected);
      }
    }
    // A nil text gives nil even when there is a replacement to write.
    EXPECT_TRUE(Call(remove, Str()).nil());
    EXPECT_TRUE(Call(remove_with, Str(), Str::Text("X")).nil());
  });
}

// The two removed bytes `b` and `c` each give "Y"; the "\0Z" after it never reaches the output,
// though the string's length is three.
TEST(TagRemovalTest, ReplacementEndsAtItsFirstZeroByte) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  Str text = Str::Text("a<bc>d");
  Str replacement(std::string("Y\0Z", 3), kEncodingUTF8);
  EXPECT_EQ(Call(p->Get<RemoveWith>(kRemoveWith), text, replacement).bytes(), "aYYd");
}

TEST(TagRemovalTest, OtherEncodingsComeBackAsUTF8) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  // The euro sign is one byte in Windows-1252 and three in UTF-8, so a result that kept the
  // input's bytes would fail here.
  Str cp1252 = Str::Text("<b>\xE2\x82\xAC 5</b> caf\xC3\xA9", kEncodingWindowsLatin1);
  auto r = Call(p->Get<Remove>(kRemove), cp1252);
  EXPECT_EQ(r.bytes(), "\xE2\x82\xAC 5 caf\xC3\xA9");
  EXPECT_EQ(r.encoding(), kEncodingUTF8);
  Str raw = Str::Raw("<x>\x8E");  // RawBytes are read as Mac Roman: 0x8E is é
  EXPECT_EQ(Call(p->Get<Remove>(kRemove), raw).bytes(), "\xC3\xA9");
}

// Each "<tag>t" of 6 bytes turns into 3 * 16 + 1 = 49, so 30,000 bytes of input become 245,000 and
// cannot fit in a buffer sized from the input.
TEST(TagRemovalTest, LongReplacementsGrowTheBuffer) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  std::string text, expected;
  for (int i = 0; i < 5000; ++i) {
    text += "<tag>t";
    expected += std::string(3 * 16, 'r') + "t";
  }
  Str replacement = Str::Text(std::string(16, 'r'));
  EXPECT_EQ(Call(p->Get<RemoveWith>(kRemoveWith), Str::Text(text), replacement).bytes(),
            expected);
}

// Brackets at every offset of the 16-byte blocks the filter scans, long runs, and
// replacements that make the buffer grow many times over.
TEST(TagRemovalTest, GeneratedTextMatchesTheByteByByteFilter) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  RemoveWith *remove_with = p->Get<RemoveWith>(kRemoveWith);
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 rng(5202);
  const char *const pieces[] = {"<", ">", "a", "bc", "<b>", "</p>", " ", "\xC3\xA9",
                                "0123456789abcdef0123"};
  const char *const replacements[] = {"", "X", "--", "\xC3\xA9", "0123456789abcdefghij"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // The first 250 rounds stay near block size, where edge offsets matter; the last 50 go up to
    // about 6000 bytes to force growth.
    const size_t length = 1 + rng() % (round < 250 ? 80 : 6000);
    while (text.size() < length) text += pieces[rng() % std::size(pieces)];
    const std::string replacement = replacements[rng() % std::size(replacements)];
    const std::string expected = qxjmodel::RemoveTags(text, replacement);
    qxjtest::Result r = Call(remove_with, Str::Text(text), Str::Text(replacement));
    // The model gives an empty string where the plugin gives nil, so that case is compared apart.
    if (expected.empty()) {
      EXPECT_TRUE(r.nil()) << text;
    } else {
      EXPECT_TRUE(r.bytes() == expected) << text << " / " << replacement;
    }
  }
}

TEST(TagRemovalTest, HostFailuresGiveNil) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  Str text = Str::Text("a<b>c");
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(p->Get<Remove>(kRemove), text).nil());
  // Cleared before the next flag is set, so that each nil has a single cause.
  qxjhost::config().fail_build_string = false;
  qxjhost::config().fail_get_string_data = true;
  EXPECT_TRUE(Call(p->Get<Remove>(kRemove), text).nil());
  // The host's configuration is shared by the tests in this process, so the failure flag must not
  // outlive this one.
  qxjhost::Reset();
}

}  // namespace
