// Binary concatenation through every registered form and every host path.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;

using Fn2 = REALstring(REALstring, REALstring);
using Fn3 = REALstring(REALstring, REALstring, REALstring);
using Fn4 = REALstring(REALstring, REALstring, REALstring, REALstring);
using Fn5 = REALstring(REALstring, REALstring, REALstring, REALstring, REALstring);
using Fn6 = REALstring(REALstring, REALstring, REALstring, REALstring, REALstring, REALstring);

// The forms share one name and differ only in their parameters, so the whole declaration is needed
// to pick one.
constexpr const char *kDecl2 = "ConcatBinaryStringsQXJ(a as string, b as string) as string";
constexpr const char *kDecl3 =
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string) as string";
constexpr const char *kDecl4 =
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string) as string";
constexpr const char *kDecl5 =
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string) "
    "as string";
constexpr const char *kDecl6 =
    "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, "
    "f as string) as string";

TEST(ConcatTest, JoinsStoredBytesOnEveryHostPath) {
  qxjtest::ForEachHostPath([](const qxjhost::Plugin &p) {
    // Looked up inside the lambda because each host path hands in its own plugin.
    Fn2 *c2 = p.Get<Fn2>(kDecl2);
    Fn3 *c3 = p.Get<Fn3>(kDecl3);
    Fn6 *c6 = p.Get<Fn6>(kDecl6);
    ASSERT_TRUE(c2 && c3 && c6);

    Str ab("ab", kEncodingUTF8), c("c", kEncodingASCII), nil;
    auto r = Call(c3, ab, nil, c);
    EXPECT_EQ(r.bytes(), "abc");
    EXPECT_EQ(r.encoding(), kEncodingRawBytes);

    // Encodings are ignored: the bytes are joined as stored.
    Str e_utf8 = Str::Text("\xC3\xA9"), e_latin1 = Str::Text("\xC3\xA9", kEncodingLatin1);
    // The same "é" is stored as C3 A9 in UTF-8 but as the single byte E9 in Latin-1, so three
    // bytes come out.
    EXPECT_EQ(Call(c2, e_utf8, e_latin1).bytes(), "\xC3\xA9\xE9");
    Str zero(std::string(1, '\0'), kEncodingRawBytes), a("A", kEncodingRawBytes);
    // The explicit length 2 keeps the leading zero byte, at which a plain literal would end.
    EXPECT_EQ(Call(c2, zero, a).bytes(), std::string("\0A", 2));
    Str utf16 = Str::Text("hi", kEncodingUTF16);
    // Two UTF-16 characters are stored as four bytes, low byte first, and the A adds a fifth.
    EXPECT_EQ(Call(c2, utf16, a).bytes(), std::string("h\0i\0A", 5));

    Str empty("", kEncodingUTF8);
    // When no argument has any bytes the result is nil, not an empty string, whether the arguments
    // are nil, empty or a mixture.
    EXPECT_TRUE(Call(c2, nil, nil).nil());
    EXPECT_TRUE(Call(c2, empty, empty).nil());
    EXPECT_TRUE(Call(c6, nil, empty, nil, empty, nil, empty).nil());
    // Nil and empty arguments add nothing wherever they stand, and the others keep their order.
    EXPECT_EQ(Call(c6, empty, a, nil, ab, empty, c).bytes(), "Aabc");
  });
}

TEST(ConcatTest, EveryFormPassesItsArgumentsInOrder) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  // The pieces differ in digit and partly in length, so a swapped, dropped or doubled argument
  // changes the joined text.
  Str s[6] = {Str::Raw("1"), Str::Raw("22"), Str::Raw("333"),
              Str::Raw("4"), Str::Raw("55"), Str::Raw("6")};
  EXPECT_EQ(Call(p->Get<Fn2>(kDecl2), s[0], s[1]).bytes(), "122");
  EXPECT_EQ(Call(p->Get<Fn3>(kDecl3), s[0], s[1], s[2]).bytes(), "122333");
  EXPECT_EQ(Call(p->Get<Fn4>(kDecl4), s[0], s[1], s[2], s[3]).bytes(), "1223334");
  EXPECT_EQ(Call(p->Get<Fn5>(kDecl5), s[0], s[1], s[2], s[3], s[4]).bytes(), "122333455");
  EXPECT_EQ(Call(p->Get<Fn6>(kDecl6), s[0], s[1], s[2], s[3], s[4], s[5]).bytes(),
            "1223334556");
}

TEST(ConcatTest, HostFailuresGiveNil) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  Fn2 *c2 = p->Get<Fn2>(kDecl2);
  Str a = Str::Raw("a"), b = Str::Raw("b");
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(c2, a, b).nil());
  // Cleared again so that the next nil can come only from the failing read.
  qxjhost::config().fail_build_string = false;
  qxjhost::config().fail_get_string_data = true;
  EXPECT_TRUE(Call(c2, a, b).nil());  // no bytes delivered: nothing to join
  qxjhost::Reset();

  // The name is hidden before a fresh load, so the plugin has to start up without this host
  // function.
  qxjhost::config().hidden = {"REALSetStringEncoding"};
  auto untagged = qxjtest::LoadPlugin();
  auto r = Call(untagged->Get<Fn2>(kDecl2), a, b);
  // Only the bytes are checked: a missing label function must not cost the caller the result.
  EXPECT_EQ(r.bytes(), "ab");
  qxjhost::Reset();
}

TEST(ConcatTest, LargeInputsJoinCompletely) {
  qxjhost::Reset();
  auto p = qxjtest::LoadPlugin();
  std::string big(3 << 20, '\0');
  // Since 7 is odd, every run of 256 bytes holds each byte value once, so zero bytes occur
  // throughout the input.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // The short second piece shows that copying goes on at the right offset after 3 MiB: "tail" must
  // start at byte 3145728.
  Str x = Str::Raw(big), y = Str::Raw("tail");
  EXPECT_EQ(Call(p->Get<Fn2>(kDecl2), x, y).bytes(), big + "tail");
}

}  // namespace
