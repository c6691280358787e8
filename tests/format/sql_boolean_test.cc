// Rewriting of SQL boolean words through the plugin as the host calls it: word
// boundaries, quotes, the end of the text, the ASCII reading of other encodings, and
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
  // Bytes that already are ASCII-labelled reach the scan as they are stored.
  const std::string in("a true\0false\x80true\xff", 18);
  const std::string out("a 1\0" "0\x80" "1\xff", 8);
  EXPECT_EQ(Rewrite(Str(in, kEncodingASCII)), out);
}

TEST_F(SqlBooleanTest, ReadsOtherEncodingsThroughTheirAsciiForm) {
  EXPECT_EQ(Rewrite(Str::Text("x = TRUE AND y = false ", kEncodingUTF16)), "x = 1 AND y = 0 ");
  EXPECT_EQ(Rewrite(Str::Text("x = true ", kEncodingUTF32)), "x = 1 ");
  EXPECT_EQ(Rewrite(Str::Raw("f(true,false)")), "f(1,0)");
  // A character ASCII cannot hold comes out as the host's conversion gives it.
  EXPECT_EQ(Rewrite(Str::Text("caf\xC3\xA9 true ")), "caf? 1 ");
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
                                "=", "\x80", "\xff", "\\", "ab"};
  for (int round = 0; round < 400; ++round) {
    std::string in;
    const size_t length = 1 + rng() % (round < 200 ? 70 : 400);
    while (in.size() < length) in += pieces[rng() % std::size(pieces)];
    SCOPED_TRACE(in);
    EXPECT_EQ(Rewrite(Str(in, kEncodingASCII)), qxjmodel::RewriteSqlBooleans(in));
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
