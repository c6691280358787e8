// Rewriting of SQL boolean words through the plugin as the host calls it: word
// boundaries, quotes, the end of the text, every character of every encoding kept, and
// the UTF-8 label of the result.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/models/sql_boolean_model.h"
#include "tests/support/plugin_test.h"

namespace qxjtest {
namespace {

using RewriteFn = REALstring(REALstring);

class SqlBooleanTest : public PluginTest {
 protected:
  RewriteFn *rewrite_ = Method<RewriteFn>("SQLReplaceBooleanQXJ(SQL as string) as string");

  // The result of rewriting `sql`, which must be a UTF-8-labelled string.
  std::string Rewrite(const Str &sql) {
    const Result r = Call(rewrite_, sql.get());
    EXPECT_FALSE(r.nil());
    EXPECT_EQ(r.encoding(), static_cast<uint32_t>(kEncodingUTF8));
    return r.bytes();
  }
};

TEST_F(SqlBooleanTest, RewritesFreeStandingWordsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"SELECT * FROM t WHERE a = true AND b = FALSE ", "SELECT * FROM t WHERE a = 1 AND b = 0 "},
      {"WHERE (flag = true)", "WHERE (flag = 1)"},
      {"f(True,False)", "f(1,0)"},
      {"true true ", "1 1 "},
      {"false;true;", "0;1;"},
      {"TRUE tRuE True ", "1 1 1 "},
      {"a\ttrue\nb", "a\t1\nb"},
      {"true\r\nfalse\x1f", "1\r\n0\x1f"},
      // The end of the text is no delimiter, also for a word cut short.
      {"x = true", "x = true"},
      {"x = false", "x = false"},
      {"true", "true"},
      {"x tru", "x tru"},
      {"x fals", "x fals"},
      {"x = T ", "x = T "},
      // Only the listed delimiters bound a word.
      {"x=true ", "x=true "},
      {"a<false >b", "a<false >b"},
      {"truely ", "truely "},
      {"trueish ", "trueish "},
      {"falsehood ", "falsehood "},
      {"isfalse ", "isfalse "},
      {"untrue ", "untrue "},
      {"false5 ", "false5 "},
      // Quotes, with no escape character.
      {"x = 'true' ", "x = 'true' "},
      {"x = \"false\" ", "x = \"false\" "},
      {"x = 't' ", "x = 't' "},
      {"'it''s true' , true ", "'it''s true' , 1 "},
      {"'say \"hi\" true'", "'say \"hi\" true'"},
      {"'say \"hi\" true' true ", "'say \"hi\" true' 1 "},
      {"\"it's true\" true ", "\"it's true\" 1 "},
      {"'a\\' true ", "'a\\' 1 "},
      {"'open true false ", "'open true false "},
      // A quote right after a word is not a delimiter.
      {"true'x' ", "true'x' "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Rewrite(Str(c.in, kEncodingUTF8)), c.out);
  }
}

TEST_F(SqlBooleanTest, ZeroAndHighBytesAreDelimiters) {
  // UTF-8-labelled bytes reach the scan as they are stored, malformed ones included.
  const std::string in("a true\0false\x80true\xff", 18);
  const std::string out("a 1\0" "0\x80" "1\xff", 8);
  EXPECT_EQ(Rewrite(Str(in, kEncodingUTF8)), out);
  // ASCII-labelled 7-bit text is read as stored; with a byte above 0x7F it is read as
  // the host converts it to UTF-8, like any other label.
  EXPECT_EQ(Rewrite(Str("a true\tfalse;", kEncodingASCII)), "a 1\t0;");
  std::string converted;
  ASSERT_TRUE(qxjhost::Convert(in, kEncodingASCII, kEncodingUTF8, &converted));
  EXPECT_EQ(Rewrite(Str(in, kEncodingASCII)), qxjmodel::RewriteSqlBooleans(converted));
}

// The text is read in its UTF-8 form, so no character is lost whatever the label, and
// the bytes of a character beyond ASCII bound a word like a space.
TEST_F(SqlBooleanTest, KeepsEveryCharacterOfEveryEncoding) {
  struct Case {
    uint32_t label;
    std::string in;   // UTF-8 text, stored in the label's encoding
    std::string out;  // the result's bytes
  };
  const Case cases[] = {
      {kEncodingUTF8, "SELECT 'caf\xC3\xA9', true;", "SELECT 'caf\xC3\xA9', 1;"},
      {kEncodingUTF8, "WHERE name = 'caf\xC3\xA9' AND a = true;",
       "WHERE name = 'caf\xC3\xA9' AND a = 1;"},
      // Neighbours beyond ASCII are delimiters, before and after the word.
      {kEncodingUTF8, "\xC3\xBCtrue ", "\xC3\xBC" "1 "},
      {kEncodingUTF8, "x truE\xC3\xA9", "x 1\xC3\xA9"},
      {kEncodingUTF8, "\xE2\x82\xAC" "false\xE2\x82\xAC", "\xE2\x82\xAC" "0\xE2\x82\xAC"},
      {kEncodingUTF8, "\xF0\x9F\x98\x80true,\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" "1,\xF0\x9F\x98\x80"},
      // ... but not inside quotes, and a word that runs on into letters is no word.
      {kEncodingUTF8, "'\xC3\xA9true\xC3\xA9' ", "'\xC3\xA9true\xC3\xA9' "},
      {kEncodingUTF8, "truex\xC3\xA9 ", "truex\xC3\xA9 "},
      {kEncodingUTF8, "caf\xC3\xA9 true", "caf\xC3\xA9 true"},
      // Other labels: the same text comes back as UTF-8.
      {kEncodingUTF16, "na\xC3\xAFve = FALSE)", "na\xC3\xAFve = 0)"},
      {kEncodingUTF16, "x = TRUE AND y = false ", "x = 1 AND y = 0 "},
      {kEncodingUTF32, "\xE2\x82\xAC true ", "\xE2\x82\xAC 1 "},
      {kEncodingLatin1, "caf\xC3\xA9 true ", "caf\xC3\xA9 1 "},
      {kEncodingLatin1, "'\xC3\xA9' , false;", "'\xC3\xA9' , 0;"},
      {kEncodingASCII, "f(true,false)", "f(1,0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qxjtest::ToHex(c.in) + " labelled " + std::to_string(c.label));
    EXPECT_EQ(Rewrite(Str::Text(c.in, c.label)), c.out);
  }
  // RawBytes are read as Mac Roman, whose 0xE9 is the letter E with a grave accent.
  EXPECT_EQ(Rewrite(Str::Raw("caf\xE9 true ")), "caf\xC3\x88 1 ");
  EXPECT_EQ(Rewrite(Str::Raw("f(true,false)")), "f(1,0)");
}

TEST_F(SqlBooleanTest, LongTextWithManyWords) {
  std::string in, out;
  for (int i = 0; i < 50000; ++i) {
    in += i % 3 == 0 ? "'true', " : i % 3 == 1 ? "false, " : "True)";
    out += i % 3 == 0 ? "'true', " : i % 3 == 1 ? "0, " : "1)";
  }
  EXPECT_EQ(Rewrite(Str(in, kEncodingUTF8)), out);
}

// Words, quotes and delimiters at every offset of the 64-byte blocks the scan reads,
// quotes left open across blocks, and texts ending inside a word.
TEST_F(SqlBooleanTest, GeneratedTextMatchesTheByteByByteScan) {
  std::mt19937 rng(5301);
  const char *const pieces[] = {"true", "false", "TRUE", "False", "tru", "fals", "t", "f",
                                "x", "truex", "'", "\"", " ", ",", "(", ")", ";", "\t",
                                "=", "\x80", "\xff", "\\", "ab", "\xC3\xA9", "\xE2\x82\xAC"};
  for (int round = 0; round < 400; ++round) {
    std::string in;
    const size_t length = 1 + rng() % (round < 200 ? 70 : 400);
    while (in.size() < length) in += pieces[rng() % std::size(pieces)];
    SCOPED_TRACE(in);
    EXPECT_EQ(Rewrite(Str(in, kEncodingUTF8)), qxjmodel::RewriteSqlBooleans(in));
  }
}

TEST_F(SqlBooleanTest, NilEmptyAndUnbuildableResultsGiveNil) {
  EXPECT_TRUE(Call(rewrite_, static_cast<REALstring>(nullptr)).nil());
  EXPECT_TRUE(Call(rewrite_, Str("", kEncodingUTF8).get()).nil());
  EXPECT_TRUE(Call(rewrite_, Str::Raw("").get()).nil());
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(rewrite_, Str("a = true ", kEncodingUTF8).get()).nil());
}

}  // namespace
}  // namespace qxjtest
