// MySQL unescape through the reference host: the escape table, unknown escapes, the
// trailing backslash, labels, and a round trip through an escaper.
#include <random>
#include <string>

#include "tests/models/mysql_unescape_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;
using StringFn = REALstring(REALstring);

class MySqlUnescapeTest : public qxjtest::PluginTest {
 protected:
  StringFn *unescape_ = Method<StringFn>("DecodingFromMySQLQXJ(s as string) as string");
};

TEST_F(MySqlUnescapeTest, UndoesEscapes) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"(It\'s)", "It's"},
      {R"(say \"hi\")", "say \"hi\""},
      {R"(a\nb)", "a\nb"},
      {R"(\r\n)", "\r\n"},
      {R"(\t\b\Z)", "\t\b\x1A"},
      {R"(\0)", "\0"s},
      {R"(a\0b)", "a\0b"s},
      {R"(\\)", "\\"},
      {R"(\\\\)", "\\\\"},
      {R"(50\%)", "50%"},
      {R"(a\_b)", "a_b"},
      // Unknown escapes keep both bytes; the second never starts an escape.
      {R"(\x41)", R"(\x41)"},
      {R"(\N\z\B)", R"(\N\z\B)"},
      {R"(\q\n)", "\\q\n"},
      {"\\\xC3\xA9", "\\\xC3\xA9"},
      {R"(\\n)", R"(\n)"},
      // A trailing backslash stays.
      {R"(abc\)", R"(abc\)"},
      {R"(\)", R"(\)"},
      {R"(\\\)", R"(\\)"},
      {"no escapes at all", "no escapes at all"},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.input);
    qxjtest::Result r = Call(unescape_, s);
    EXPECT_EQ(r.bytes(), c.expected) << c.input;
    EXPECT_EQ(r.encoding(), kEncodingRawBytes) << c.input;
  }
}

TEST_F(MySqlUnescapeTest, LongMixedInputsMatchAPlainModel) {
  // Backslash runs, known and unknown escapes, at every offset and up to the end.
  std::mt19937 rng(5);
  for (const std::string alphabet : {"abcdefghijklmnopqrstuvwxyz\\", "\\\\nq0Z'a"}) {
    for (int length = 1; length <= 300; ++length) {
      std::string text(static_cast<size_t>(length), '\0');
      for (char &c : text) c = alphabet[rng() % alphabet.size()];
      Str s = Str::Raw(text);
      ASSERT_EQ(Call(unescape_, s).bytes(), qxjmodel::UnescapeMySql(text)) << text;
    }
  }
}

TEST_F(MySqlUnescapeTest, NilAndEmptyGiveNil) {
  Str nil;
  Str empty = Str::Text("");
  EXPECT_TRUE(Call(unescape_, nil).nil());
  EXPECT_TRUE(Call(unescape_, empty).nil());
}

TEST_F(MySqlUnescapeTest, UnescapesWhatAnEscaperWrote) {
  auto escape = [](const std::string &bytes) {
    std::string out;
    for (char c : bytes) {
      switch (c) {
        case '\0': out += "\\0"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\x1A': out += "\\Z"; break;
        case '"': out += "\\\""; break;
        case '%': out += "\\%"; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '_': out += "\\_"; break;
        default: out += c;
      }
    }
    return out;
  };
  std::mt19937 rng(7);
  for (int length : {1, 2, 31, 1000, 1 << 20}) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char &c : bytes) c = static_cast<char>(rng());
    Str s = Str::Raw(escape(bytes));
    EXPECT_TRUE(Call(unescape_, s).bytes() == bytes) << length;
  }
}

TEST_F(MySqlUnescapeTest, TrailingBackslashAfterWholeBlocksReadsNothingPastTheInput) {
  // The vector loops stop 17 or 33 bytes before the end, so a trailing backslash or a
  // last escape lands in the tail at every length; the host's bytes after the text
  // must not be taken as an escaped byte.
  qxjhost::config().tail = {'n', '\\', 'n', '\\'};
  for (size_t plain = 1; plain <= 70; ++plain) {
    const std::string text(plain, 'a');
    Str trailing = Str::Raw(text + "\\");
    EXPECT_EQ(Call(unescape_, trailing).bytes(), text + "\\") << plain;
    Str last = Str::Raw(text + "\\n");
    EXPECT_EQ(Call(unescape_, last).bytes(), text + "\n") << plain;
  }
}

}  // namespace
