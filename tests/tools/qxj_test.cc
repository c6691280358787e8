// The command-line host, run as a separate process: each case is a command line, the
// text fed on standard input, the exact standard output, a pattern standard error must
// match, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Starts the command-line program as a child process and compares what it prints and how it exits
// with fixed expectations. Most tests hand a table of cases to RunCases, which goes through Qxj
// and QxjAt to expand the arguments and run the program; tests that need another program path, an
// environment or a looser match call those two directly. Cases share one scratch folder, made when
// {dir} is first expanded, so they must not change its files. Exit status 0 is success, 1 a plugin
// exception, 2 a usage or load error and 3 a failed reference check.
struct Case {
  std::vector<std::string> args;  // "{dir}" stands for a scratch folder with fixtures
  // {dir} is expanded here and in out as well, but not in err, where a pattern has to match the
  // folder's name instead.
  std::string input;
  std::string out;
  std::string err;  // an ECMAScript pattern the whole of standard error must match
  int status = 0;
};

// The scratch folder: mixed.txt (UTF-8 "Héllo…"), ls.bin (bytes with NUL and 0xFF),
// ls.hex (its hex digits), café.txt (a name beyond ASCII), calls.txt (batch input) and
// sub/ (a directory).
const std::string &Fixtures() {
  // Both statics are set up once, on first use, in this order, because dir is filled from folder.
  // The folder lives until the process ends, and its destructor then removes the fixtures.
  static const qxjtest::TempFolder folder("qxj-cli-");
  static const std::string dir = [] {
    const std::string d = folder.path();
    auto write = [&d](const char *name, const std::string &bytes) {
      const std::string path = d + "/" + name;
      // The bytes go through std::u8string so the name is taken as UTF-8 on each platform; a plain
      // char path would be read in the local code page on Windows. The stream is a temporary, so
      // the file is closed when the statement ends.
      std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())),
                    std::ios::binary) << bytes;
    };
    write("mixed.txt", "H\xC3\xA9llo\xE2\x80\xA6");
    // The literal is split after \x7F because a hex escape would run on through E, which is a hex
    // digit too. The length of 7 keeps the NUL and the bytes after it.
    write("ls.bin", std::string("\x7F" "ELF\x00\xFF\n", 7));
    write("ls.hex", "7F454C4600FF0A");
    write("caf\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9");
    std::filesystem::create_directory(std::u8string(d.begin(), d.end()) + u8"/sub");
    return d;
  }();
  return dir;
}

std::string Expand(std::string s) {
  // The search starts again from the front after each replacement, so it relies on the folder's
  // own path not containing {dir}. Text without the marker does not create the folder.
  for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, Fixtures());
  return s;
}

// Only args pass through Expand here; input and env are used as given, so RunCases expands the
// input first. TargetCommand supplies the leading words of the command line, and the arguments
// must follow them.
qxjtest::ProcessResult QxjAt(const std::string &program, const std::vector<std::string> &args,
                             const std::string &input = "",
                             const std::vector<std::pair<std::string, std::string>> &env = {}) {
  std::vector<std::string> argv = qxjtest::TargetCommand(program);
  for (const std::string &a : args) argv.push_back(Expand(a));
  qxjtest::ProcessOptions options;
  options.input = input;
  options.env = env;
  return qxjtest::RunProcess(argv, options);
}

qxjtest::ProcessResult Qxj(const std::vector<std::string> &args, const std::string &input = "",
                           const std::vector<std::pair<std::string, std::string>> &env = {}) {
  return QxjAt(QXJ_QXJ_PATH, args, input, env);
}

std::string Joined(const std::vector<std::string> &args) {
  std::string s = "qxj";
  for (const std::string &a : args) s += " " + a;
  return s;
}

// Stops at the first case whose process did not start, since its other results would mean nothing;
// the ASSERT leaves this function but not the calling test. Other mismatches are reported and the
// loop goes on.
void RunCases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    const qxjtest::ProcessResult r = Qxj(c.args, Expand(c.input));
    const std::string what = Joined(c.args);
    ASSERT_TRUE(r.started) << what;
    EXPECT_EQ(r.exit_code, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.out, Expand(c.out)) << what;
    // regex_match has to cover the whole text, and in ECMAScript a dot does not match a newline,
    // so a pattern such as "qxj: .*\n" admits one line. A literal bracket or question mark in a
    // message needs a backslash.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << what << "\nstderr: " << r.err;
  }
}

// For errors whose wording is left open: one line with the program's prefix and nothing after it.
const char kOneLine[] = "qxj: [^\n]*\n";

// Each form of a string argument, through a method that returns the bytes as stored.
TEST(QxjTest, StringArgumentForms) {
  RunCases({
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "", "61626364\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "\xC3\xA9", "@text:@x"}, "", "C3A94078\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@hex:4142", "@hex:"}, "", "4142\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@latin1,text:\xC3\xA9", "@utf16,text:\xC3\xA9"},
       "", "E9E900\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@utf32,text:A", "@ascii,text:\xC3\xA9"}, "",
       "410000003F\n", "qxj: note: argument b: ascii cannot hold all of the text: .*\n"},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@macroman,text:\xC3\xA9",
        "@cp1252,text:\xE2\x82\xAC"}, "", "8E80\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@0x0201,hex:E9", "@raw,text:\xC3\xA9"}, "",
       "E9C3A9\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@file:{dir}/ls.bin", "@utf8,hex:41"}, "",
       "7F454C4600FF0A41\n", "qxj: note: argument a: not valid UTF-8, yet labelled utf8: .*\n"},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@stdin", "@nil"}, "xyz", "78797A\n", ""},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@latin1,stdin", "@latin1,file:{dir}/ls.hex"},
       "q", "713746343534433436303046463041\n", ""},
  });
}

// Files and standard input are UTF-8 text unless an encoding is named; @raw gives bytes.
TEST(QxjTest, FilesAndStandardInputAreUTF8ByDefault) {
  RunCases({
      {{"call", "EncodingToHTMLQXJ", "@file:{dir}/mixed.txt"}, "", "H&eacute;llo&hellip;\n", ""},
      // The name is UTF-8 too, on every platform.
      {{"call", "EncodingToHTMLQXJ", "@file:{dir}/caf\xC3\xA9.txt"}, "", "&eacute;t&eacute;\n", ""},
      {{"--label", "call", "NativeStringQXJ", "@stdin"}, "caf\xC3\xA9",
       "encoding: 0x08000100 utf8\ncaf\xC3\xA9\n", ""},
      // Raw bytes are read as Mac Roman by the text methods: the old, surprising answer.
      {{"call", "EncodingToHTMLQXJ", "@raw,file:{dir}/mixed.txt"}, "",
       "H&radic;&copy;llo&sbquo;&Auml;&para;\n", ""},
      {{"--label", "call", "NativeStringQXJ", "@raw,stdin"}, "caf\xC3\xA9",
       "encoding: 0x08000100 utf8\ncaf\xE2\x88\x9A\xC2\xA9\n", ""},
      {{"--label", "call", "ConcatBinaryStringsQXJ", "@file:{dir}/mixed.txt", "@stdin"}, "!",
       "encoding: 0xFFFF raw\nH\xC3\xA9llo\xE2\x80\xA6!\n", ""},
  });
}

// Labels reach the plugin, and results print by theirs.
TEST(QxjTest, ResultsPrintByTheirLabel) {
  // The yEnc case undoes an offset of 42 per byte: 72 becomes 48, H, and 8F becomes 65, e.
  // UnicodeStringQXJ stores é as E900, yet it prints as UTF-8 unless --hex asks for the stored
  // bytes. --label works both before and after the word call.
  RunCases({
      {{"call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "", "abcd\n", ""},
      {{"--label", "call", "UnicodeStringQXJ", "\xC3\xA9"}, "", "encoding: 0x0100 utf16\n\xC3\xA9\n", ""},
      {{"--hex", "call", "UnicodeStringQXJ", "\xC3\xA9"}, "", "E900\n", ""},
      {{"call", "--label", "NativeStringQXJ", "@latin1,hex:E9"}, "",
       "encoding: 0x08000100 utf8\n\xC3\xA9\n", ""},
      {{"call", "NativeStringQXJ", "@nil"}, "", "(nil)\n", ""},
      {{"--label", "call", "NativeStringQXJ", "@nil"}, "", "encoding: none\n(nil)\n", ""},
      {{"call", "StrCompBytesQXJ", "abc", "abd"}, "", "-1\n", ""},
      {{"call", "IsASCIIStringQXJ", "abc"}, "", "true\n", ""},
      {{"call", "JaroWinklerDistanceQXJ", "", "abc"}, "", "1\n", ""},
      {{"call", "_yDecodeMemoryQXJ", "@hex:728F969699"}, "", "Hello\n", ""},
      {{"call", "ReplaceNonPrintableCharactersQXJ", "@hex:410142"}, "", "A.B\n", ""},
      // An ascii label over high bytes prints the bytes, not replacement characters.
      {{"call", "DecodingFromQuotedPrintableQXJ", "caf=C3=A9"}, "", "caf\xC3\xA9\n", ""},
      {{"--label", "call", "DecodingFromQuotedPrintableQXJ", "=FF"}, "",
       "encoding: 0x0600 ascii\n\xFF\n", ""},
  });
}

// --raw writes the stored bytes and nothing else; numbers still print as text.
TEST(QxjTest, RawOutputIsByteExact) {
  // Strings and blocks lose their final newline under --raw, even when --hex is added, while
  // integers and booleans keep theirs. The explicit lengths keep the NUL bytes in the expected
  // output: "A" in UTF-16 is 41 00.
  RunCases({
      {{"--raw", "call", "DecodingFromHexQXJ", "@file:{dir}/ls.hex"}, "",
       std::string("\x7F" "ELF\x00\xFF\n", 7), ""},
      {{"-r", "call", "UnicodeStringQXJ", "A"}, "", std::string("A\0", 2), ""},
      {{"call", "--raw", "ConcatBinaryStringsQXJ", "@nil", "@nil"}, "", "", ""},
      {{"--raw", "call", "StrCompBytesQXJ", "a", "b"}, "", "-1\n", ""},
      {{"--raw", "call", "IsASCIIStringQXJ", "a"}, "", "true\n", ""},
      {{"--raw", "--hex", "call", "ConcatBinaryStringsQXJ", "a", "b"}, "", "6162", ""},
      {{"--raw", "call", "_yDecodeMemoryQXJ", "@hex:728F969699"}, "", "Hello", ""},
  });
}

// The messages that used to mislead or say nothing.
TEST(QxjTest, UsageErrorsSayWhatIsWrong) {
  RunCases({
      {{"call", "RandomBytesStringQXJ"}, "", "",
       "qxj: RandomBytesStringQXJ takes 1 or 2 arguments, not 0\n", 2},
      {{"call", "ConcatBinaryStringsQXJ", "a"}, "", "",
       "qxj: ConcatBinaryStringsQXJ takes 2 to 6 arguments, not 1\n", 2},
      {{"call", "StrQXJ"}, "", "", "qxj: StrQXJ takes 1 argument, not 0\n", 2},
      {{"call", "NativeStringQXJ", "@file:{dir}/sub"}, "", "",
       "qxj: cannot read file .*/qxj-cli-\\w+/sub: it is a directory\n", 2},
      {{"call", "NativeStringQXJ", "@file:/nonexistent/input"}, "", "",
       "qxj: cannot read file /nonexistent/input: No such file or directory\n", 2},
      {{"call", "RandomBytesStringQXJ", "2147483648"}, "", "",
       "qxj: integer out of range for Length: 2147483648 \\(integers are -2147483648 to "
       "2147483647\\)\n", 2},
      {{"call", "RandomBytesStringQXJ", "-0x80000001"}, "", "", "qxj: integer out of range.*\n", 2},
      {{"call", "RandomBytesStringQXJ", "ten"}, "", "", "qxj: bad integer for Length: ten\n", 2},
      {{"call", "RandomBytesStringQXJ", "5", "maybe"}, "", "",
       "qxj: bad boolean for ASCII: maybe \\(true, false, 1 or 0\\)\n", 2},
      {{"call", "ScientificStrQXJ", "1.5x", "2"}, "", "", "qxj: bad double for d: 1.5x\n", 2},
      {{"call", "NativeStringQXJ", "@hex:414"}, "", "",
       "qxj: bad hex in @hex:414: an odd number of hex digits \\(3\\): each byte takes two\n", 2},
      {{"call", "NativeStringQXJ", "@hex:4G"}, "", "",
       "qxj: bad hex in @hex:4G: 'G' is not a hex digit\n", 2},
      {{"call", "NativeStringQXJ", "@klingon,text:a"}, "", "",
       "qxj: unknown encoding \"klingon\" in @klingon,text:a \\(encodings: raw, macroman, "
       "latin1, cp1252, ascii, utf16, utf8, utf32, or a number such as 0x0201\\)\n", 2},
      {{"call", "ConcatBinaryStringsQXJ", "@stdin", "@stdin"}, "ab", "",
       "qxj: @stdin: standard input was already read by an earlier argument.*\n", 2},
      {{"call", "CountOccurrencesQXJ", "aa", "a"}, "", "",
       "qxj: unknown method CountOccurrencesQXJ; did you mean CountOccurancesQXJ\\? "
       "\\(see qxj list\\)\n", 2},
      {{"call", "StringXRQXJ", "a", "b"}, "", "",
       "qxj: unknown method StringXRQXJ; did you mean StringORQXJ or StringXORQXJ\\? .*\n", 2},
      {{"call", "Frobnicate"}, "", "", "qxj: unknown method Frobnicate \\(see qxj list\\)\n", 2},
      {{"call", "NativeStringQXJ", "@bogus:1"}, "", "", kOneLine, 2},
      {{}, "", "", kOneLine, 2},
      {{"frobnicate"}, "", "", kOneLine, 2},
      {{"--bogus", "list"}, "", "", kOneLine, 2},
      {{"list", "a", "b"}, "", "", kOneLine, 2},
      {{"call"}, "", "", kOneLine, 2},
      {{"--fail", "REALLockString", "list"}, "", "", kOneLine, 2},
      {{"--tail", "1234", "list"}, "", "", kOneLine, 2},
      {{"--host-version"}, "", "", kOneLine, 2},
      {{"batch", "extra"}, "", "", kOneLine, 2},
      {{"help", "CountOccurrences"}, "", "", "qxj: unknown method CountOccurrences; did you mean "
                                             "CountOccurancesQXJ\\? .*\n", 2},
  });
}

TEST(QxjTest, NamesMatchInAnyCase) {
  const qxjtest::ProcessResult list = Qxj({"list", "--purpose", "concatbinary"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out.rfind("ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as "
                           "string, e as string, f as string) as string\n    The stored bytes",
                           0),
            0u)
      << list.out;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 10);
  RunCases({
      {{"call", "strqxj", "0.3"}, "", "0.29\n", ""},
      {{"--json", "call", "CONCATBINARYSTRINGSQXJ", "a", "b"}, "",
       "{\"line\":1,\"method\":\"ConcatBinaryStringsQXJ\",\"type\":\"string\",\"label\":\"raw\","
       "\"result\":\"ab\",\"hex\":\"6162\"}\n", ""},
      {{"--json", "call", "concatbinarystringsqxj", "a"}, "",
       "{\"line\":1,\"method\":\"ConcatBinaryStringsQXJ\",\"error\":\"ConcatBinaryStringsQXJ "
       "takes 2 to 6 arguments, not 1\"}\n",
       "qxj: ConcatBinaryStringsQXJ takes 2 to 6 arguments, not 1\n", 2},
      {{"list", "XOR"}, "",
       "StringXORQXJ(a as string,b as string) as string\n"
       "StringXOR2QXJ(a as string,b as string) as string\n", ""},
  });
}

TEST(QxjTest, BatchRunsEveryLineInOneProcess) {
  const std::string calls =
      "StrQXJ 0.3\n"
      "ConcatBinaryStringsQXJ 'a b' \"c\\\"d\" e\\ f\n"
      "\n"
      "# a comment\n"
      "NoSuchQXJ 1\n"
      "--hex NativeStringQXJ \xC3\xA9\n"
      "IsASCIIStringQXJ abc 1\n"
      "ConcatBinaryStringsQXJ 'open\n"
      "NativeStringQXJ @stdin\n"
      "strcompbytesqxj a b\n"
      "DecodingFromHexQXJ FF41\n"
      "GetUnicodeMarkersQXJ 0\n";
  RunCases({
      {{"batch"}, calls,
       "0.29\n"
       "a bc\"de f\n"
       "error: line 5: unknown method NoSuchQXJ (see qxj list)\n"
       "C3A9\n"
       "true\n"
       "error: line 8: unclosed ' quote\n"
       "error: line 9: @stdin: standard input holds the batch's calls (use @file: instead)\n"
       "-1\n"
       "\xFF" "A\n"
       "(nil)\n",
       "", 2},
      {{"batch", "--json"}, calls,
       "{\"line\":1,\"method\":\"StrQXJ\",\"type\":\"string\",\"label\":\"ascii\",\"result\":\"0.29\","
       "\"hex\":\"302E3239\"}\n"
       "{\"line\":2,\"method\":\"ConcatBinaryStringsQXJ\",\"type\":\"string\",\"label\":\"raw\","
       "\"result\":\"a bc\\\"de f\",\"hex\":\"612062632264652066\"}\n"
       "{\"line\":5,\"error\":\"unknown method NoSuchQXJ (see qxj list)\"}\n"
       "{\"line\":6,\"method\":\"NativeStringQXJ\",\"type\":\"string\",\"label\":\"utf8\","
       "\"result\":\"\xC3\xA9\",\"hex\":\"C3A9\"}\n"
       "{\"line\":7,\"method\":\"IsASCIIStringQXJ\",\"type\":\"boolean\",\"result\":true}\n"
       "{\"line\":8,\"error\":\"unclosed ' quote\"}\n"
       "{\"line\":9,\"method\":\"NativeStringQXJ\",\"error\":\"@stdin: standard input holds the "
       "batch's calls (use @file: instead)\"}\n"
       "{\"line\":10,\"method\":\"StrCompBytesQXJ\",\"type\":\"integer\",\"result\":-1}\n"
       "{\"line\":11,\"method\":\"DecodingFromHexQXJ\",\"type\":\"string\",\"label\":\"raw\","
       "\"result\":null,\"hex\":\"FF41\"}\n"
       "{\"line\":12,\"method\":\"GetUnicodeMarkersQXJ\",\"type\":\"string\",\"label\":null,"
       "\"result\":null,\"hex\":null}\n",
       "qxj: line 5: unknown method NoSuchQXJ \\(see qxj list\\)\nqxj: line 8: unclosed ' quote\n"
       "qxj: line 9: @stdin: standard input holds .*\n", 2},
      // Exceptions take their line's place and set the status; text needing escapes in
      // JSON is escaped.
      {{"--fail", "newMemoryBlock", "batch"}, "_yDecodeMemoryQXJ @hex:728F969699\nStrQXJ 2\n",
       "exception: OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes in size.\n"
       "2.0\n", "", 1},
      {{"--fail", "newMemoryBlock", "--json", "batch"},
       "_yDecodeMemoryQXJ @hex:728F969699\nNativeStringQXJ @hex:0A09225C01\n",
       "{\"line\":1,\"method\":\"_yDecodeMemoryQXJ\",\"type\":\"memoryblock\",\"exception\":{"
       "\"class\":\"OutOfMemoryException\",\"message\":\"Failed to allocate a memoryblock with 5 "
       "bytes in size.\"}}\n"
       "{\"line\":2,\"method\":\"NativeStringQXJ\",\"type\":\"string\",\"label\":\"utf8\","
       "\"result\":\"\\n\\t\\\"\\\\\\u0001\",\"hex\":\"0A09225C01\"}\n", "", 1},
      {{"batch"}, "", "", "", 0},
      // A backslash in double quotes keeps itself before an ordinary character; quotes
      // of both kinds join into one word; # starts a comment only as the first word.
      {{"batch"}, "ConcatBinaryStringsQXJ \"a\\b\" 'it'\\''s' \"\" #x\n", "a\\bit's#x\n", "", 0},
      {{"batch"}, "ConcatBinaryStringsQXJ @file:{dir}/mixed.txt x", "H\xC3\xA9llo\xE2\x80\xA6x\n",
       "", 0},
  });
}

// What a user of GNU tools expects of a shell command, row by row.
TEST(QxjTest, BehavesAsAShellTool) {
  const std::string usage = "usage: qxj [OPTION...] list [--purpose] [FILTER]\n";
  for (const char *command : {"list", "help", "batch", "call"}) {
    const qxjtest::ProcessResult r = Qxj({command, "--help"});
    EXPECT_EQ(r.exit_code, 0) << command;
    EXPECT_EQ(r.out.rfind(usage, 0), 0u) << command << " --help\n" << r.out;
  }
  RunCases({
      // Plain batch: one line per call; line breaks and control bytes in the $'...' form,
      // as is a result that starts like it; a label before a tab.
      {{"batch"},
       "DecodingFromURLQXJ a%0Ab\nStrQXJ 1\nConcatBinaryStringsQXJ @hex:2427 x\n"
       "DecodingFromHexQXJ 5C7F\n--label NativeStringQXJ @hex:09\n"
       "--label _yDecodeMemoryQXJ @hex:728F969699\nConcatBinaryStringsQXJ \"a\\b\" 'it'\\''s'\n",
       "$'a\\nb'\n1.0\n$'$\\'x'\n$'\\\\\\x7F'\n"
       "encoding: 0x08000100 utf8\t$'\\t'\nencoding: memoryblock\tHello\na\\bit's\n", ""},
      {{"--raw", "batch"}, "StrQXJ 1\n", "", "qxj: --raw cannot be used with batch.*\n", 2},
      {{"--label", "call", "_yDecodeMemoryQXJ", "@hex:728F969699"}, "",
       "encoding: memoryblock\nHello\n", ""},
      {{"--label", "call", "_yDecodeMemoryQXJ", "@nil"}, "", "encoding: memoryblock\n(nil)\n", ""},
      // Unknown options are refused after every command; -- ends the options.
      {{"list", "--bogus"}, "", "", "qxj: unknown option --bogus \\(see qxj --help\\)\n", 2},
      {{"help", "-x"}, "", "", "qxj: unknown option -x .*\n", 2},
      {{"batch", "--bogus"}, "", "", "qxj: unknown option --bogus .*\n", 2},
      {{"call", "--bogus", "StrQXJ", "1"}, "", "", "qxj: unknown option --bogus .*\n", 2},
      {{"--", "call", "--", "StrQXJ", "1"}, "", "1.0\n", ""},
      {{"help", "--", "--help"}, "", "", "qxj: unknown method --help .*\n", 2},
      // list: grep's status 1 when nothing matches; -p searches the purposes too; --json.
      {{"list", "nomatch"}, "", "", "qxj: no method name contains nomatch\n", 1},
      {{"list", "--", "-p"}, "", "", "qxj: no method name contains -p\n", 1},
      {{"list", "-p", "percent-encodes"}, "",
       "EncodingToURLQXJ(s as string) as string\n"
       "    Percent-encodes the stored bytes for a URL, space as `%20` and plus kept; labelled "
       "ascii. The same as options 0 of the two-argument form.\n"
       "EncodingToURLQXJ(s as string, options as integer) as string\n"
       "    Percent-encodes the stored bytes for a URL, `options` choosing how space and plus "
       "are written; labelled ascii.\n", ""},
      {{"list", "--json", "xor2"}, "",
       "{\"method\":\"StringXOR2QXJ\",\"declaration\":\"StringXOR2QXJ(a as string,b as string) "
       "as string\",\"purpose\":\"As StringXORQXJ, with each byte's position (modulo 256) XORed "
       "in as well; the result is labelled raw.\"}\n", ""},
      // Each suggestion once, though the name has two overloads.
      {{"help", "EncodingToURL"}, "", "",
       "qxj: unknown method EncodingToURL; did you mean EncodingToURLQXJ\\? \\(see qxj list\\)\n", 2},
      // The file the user named, not a copy of it.
      {{"--plugin", "{dir}/ls.hex", "list"}, "", "", "qxj: cannot load [^\n]*ls\\.hex[^\n]*\n", 2},
      {{"--hide", "Bogus", "list"}, "", "",
       "qxj: --hide takes the name of an entry point the host provides .*, not Bogus\n", 2},
      // Blanks around numbers and booleans, on either side.
      {{"call", "StrQXJ", " 1"}, "", "1.0\n", ""},
      {{"call", "StrQXJ", "1 "}, "", "1.0\n", ""},
      {{"call", "ScientificStrQXJ", "\t1.5\n", " 2 "}, "", "1.50e+00\n", ""},
      {{"call", "RandomBytesStringQXJ", " 0 ", " true "}, "", "(nil)\n", ""},
      // Doubles: the shortest text that reads back as the same double, or all 17 digits.
      {{"call", "JaroWinklerDistanceQXJ", "MARTHA", "MARHTA"}, "", "0.03888888888888886\n", ""},
      {{"--full-digits", "call", "JaroWinklerDistanceQXJ", "MARTHA", "MARHTA"}, "",
       "0.038888888888888862\n", ""},
      {{"call", "LevenshteinDistanceQXJ", "DWAYNE", "DUANE"}, "", "0.4\n", ""},
      {{"--json", "call", "LevenshteinDistanceQXJ", "DWAYNE", "DUANE"}, "",
       "{\"line\":1,\"method\":\"LevenshteinDistanceQXJ\",\"type\":\"double\",\"result\":0.4}\n", ""},
      // A lossy argument: one note on standard error, none with --quiet; never on output.
      {{"--hex", "call", "NativeStringQXJ", "@latin1,text:\xE2\x82\xAC"}, "", "3F\n",
       "qxj: note: argument s: latin1 cannot hold all of the text: what it cannot hold became "
       "\\?\n"},
      {{"--quiet", "--hex", "call", "NativeStringQXJ", "@latin1,text:\xE2\x82\xAC"}, "", "3F\n", ""},
      // Through standard input: a Windows command line cannot carry the byte.
      {{"--hex", "call", "NativeStringQXJ", "@stdin"}, "\xFF", "FF\n",
       "qxj: note: argument s: not valid UTF-8, yet labelled utf8: .*\n"},
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@raw,text:\xC3\xA9", "@hex:"}, "", "C3A9\n", ""},
      {{"--hex", "batch"}, "StrQXJ 1\nNativeStringQXJ @ascii,text:\xC3\xA9\n", "312E30\n3F\n",
       "qxj: note: line 2: argument s: ascii cannot hold .*\n"},
      {{"-q", "batch"}, "NativeStringQXJ @ascii,text:\xC3\xA9\n", "?\n", ""},
  });
  // --version names the library loaded, with the version its build stamped into it;
  // a file without the stamp is of unknown version.
  const qxjtest::ProcessResult version = Qxj({"--version"}, "", {{"QXJ_PLUGIN", ""}});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_TRUE(std::regex_match(version.out, std::regex("qxj ([0-9]+\\.[0-9]+\\.[0-9]+)\n"
                                                           "library \\1 at [^\n]+\n"
                                                           "minimum system: [^\n]+\n")))
      << version.out;
  const qxjtest::TempFolder folder("qxj-version-");
  const std::string plugin = QXJ_PLUGIN_PATH;
  const std::string suffix = plugin.substr(plugin.rfind('.'));
  const std::string copy = folder.path() + "/copy" + suffix;
  std::error_code ec;
  std::filesystem::copy_file(plugin, copy, ec);
  ASSERT_FALSE(ec) << ec.message();
  const qxjtest::ProcessResult other = Qxj({"--version", "--plugin", copy});
  EXPECT_EQ(other.exit_code, 0) << other.err;
  const std::string first_line = version.out.substr(0, version.out.find('\n'));
  EXPECT_NE(other.out.find("\nlibrary " + first_line.substr(4) + " at "), std::string::npos)
      << other.out;
  EXPECT_NE(other.out.find("qxj-version-"), std::string::npos) << other.out;
  // The same library with its stamp's marker overwritten still loads.
  std::string bytes;
  {
    std::ifstream in(plugin, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Debug information may hold the stamp a second time.
  size_t marker = bytes.find("QXJ-STRINGS-LIBRARY-VERSION:");
  ASSERT_NE(marker, std::string::npos);
  for (; marker != std::string::npos; marker = bytes.find("QXJ-STRINGS-LIBRARY-VERSION:"))
    bytes.replace(marker, 3, "ZZZ");
  const std::string unstamped = folder.path() + "/unstamped" + suffix;
  {
    std::ofstream out(unstamped, std::ios::binary);
    out << bytes;
  }
  const qxjtest::ProcessResult unknown = Qxj({"--version", "--plugin", unstamped});
  EXPECT_EQ(unknown.exit_code, 0) << unknown.err;
  EXPECT_NE(unknown.out.find("\nlibrary of unknown version at "), std::string::npos)
      << unknown.out;
  EXPECT_NE(other.out.find("qxj-version-"), std::string::npos) << other.out;
}

#if !defined(_WIN32)
// Failed writes and a directory on standard input, set up by the shell.
TEST(QxjTest, FailedWritesExitOne) {
  struct Redirected {
    std::string redirect;
    std::vector<std::string> args;
    std::string err;  // the pattern standard error must match, where it can be read
    int status;
  };
  const std::string cannot = "qxj: cannot write standard output: [^\n]+\n";
  const Redirected cases[] = {
      {">/dev/full", {"call", "EncodingToHexQXJ", "abc"}, cannot, 1},
      {">/dev/full", {"--json", "batch"}, cannot, 1},
      {">/dev/full", {"list"}, cannot, 1},
      {">/dev/full", {"--help"}, cannot, 1},
      {">&-", {"call", "StrQXJ", "1"}, cannot, 1},
      {"2>/dev/full", {"call", "NoSuchQXJ"}, "", 1},
      {"2>/dev/full", {"call", "NativeStringQXJ", "@latin1,text:\xE2\x82\xAC"}, "", 1},
      {"<" + Fixtures() + "/sub", {"call", "NativeStringQXJ", "@stdin"},
       "qxj: cannot read standard input: it is a directory\n", 2},
  };
  for (const Redirected &c : cases) {
    std::string command = "exec";
    for (const std::string &w : qxjtest::TargetCommand(QXJ_QXJ_PATH)) command += " '" + w + "'";
    for (const std::string &a : c.args) command += " '" + a + "'";
    qxjtest::ProcessOptions options;
    options.input = "StrQXJ 1\n";
    const qxjtest::ProcessResult r =
        qxjtest::RunProcess({"/bin/sh", "-c", command + " " + c.redirect}, options);
    const std::string what = Joined(c.args) + " " + c.redirect;
    EXPECT_EQ(r.exit_code, c.status) << what << "\n" << r.err;
    if (c.redirect.rfind("2>", 0) != 0) {
      EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << what << "\nstderr: " << r.err;
    }
  }
}
#endif  // !_WIN32

TEST(QxjTest, HostControls) {
  // None of these settings may change the answer, whether the host reports another version or
  // none, or the string data entry point is hidden while --check counts references.
  for (const std::vector<std::string> &options :
       std::vector<std::vector<std::string>>{{"--host-version", "2012.5"},
                                             {"--no-host-version"},
                                             {"--not-in-runtime", "--tail", "DEADBEEF"},
                                             {"--hide", "PluginGetStringData", "--check"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"call", "ConcatBinaryStringsQXJ", "ab", "cd"});
    RunCases({{args, "", "abcd\n", ""}});
  }
  // The outcomes differ by kind: a string that cannot be built comes back as nil with status 0, a
  // failed memory block raises an exception with status 1, and a reference left over under --check
  // gives status 3 although the result is printed.
  RunCases({
      {{"--fail", "REALBuildString", "call", "ConcatBinaryStringsQXJ", "a", "b"}, "", "(nil)\n", ""},
      {{"--fail", "newMemoryBlock", "call", "_yDecodeMemoryQXJ", "@hex:728F969699"}, "", "",
       "exception: OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes in "
       "size\\.\n", 1},
      {{"--check", "--host-version", "2012.5", "call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "",
       "abcd\n", ""},
      // Without REALUnlockString an older host's byte view keeps its reference.
      {{"--check", "--host-version", "2012.5", "--hide", "REALUnlockString", "call",
        "ConcatBinaryStringsQXJ", "ab", "cd"}, "", "abcd\n", "imbalance: .*\n", 3},
  });
  const qxjtest::ProcessResult env = Qxj({"list"}, "", {{"QXJ_PLUGIN", "/nonexistent/plugin.so"}});
  EXPECT_EQ(env.exit_code, 2);
  EXPECT_NE(env.err.find("/nonexistent/plugin.so"), std::string::npos) << env.err;
  // The variable is UTF-8 on every platform: a copy named beyond ASCII loads.
  const qxjtest::TempFolder folder("qxj-plugin-name-");
  const std::string plugin = QXJ_PLUGIN_PATH;
  const std::string named = folder.path() + "/pl\xC3\xBCgin" + plugin.substr(plugin.rfind('.'));
  std::error_code ec;
  std::filesystem::copy_file(plugin, std::u8string(named.begin(), named.end()), ec);
  ASSERT_FALSE(ec) << ec.message();
  const qxjtest::ProcessResult r =
      Qxj({"call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "", {{"QXJ_PLUGIN", named}});
  EXPECT_EQ(r.out, "abcd\n") << r.err;
}

// An unpacked or installed qxj takes the library beside it before the one it was built
// with: a file there that is no library makes the load fail with that file's name.
TEST(QxjTest, TakesTheLibraryBesideIt) {
  const qxjtest::TempFolder folder("qxj-beside-");
  const std::string program = QXJ_QXJ_PATH;
  const std::string plugin = QXJ_PLUGIN_PATH;
  const std::string copy = folder.path() + "/" + program.substr(program.find_last_of("/\\") + 1);
  const std::string beside = folder.path() + "/" + plugin.substr(plugin.find_last_of("/\\") + 1);
  std::error_code ec;
  std::filesystem::copy_file(program, copy, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::filesystem::permissions(copy, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add, ec);
  std::ofstream(beside, std::ios::binary) << "not a library";
  const qxjtest::ProcessResult r = QxjAt(copy, {"list"}, "", {{"QXJ_PLUGIN", ""}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("qxj-beside-"), std::string::npos) << r.err;
  // QXJ_PLUGIN still comes first.
  const qxjtest::ProcessResult chosen =
      QxjAt(copy, {"call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "", {{"QXJ_PLUGIN", plugin}});
  EXPECT_EQ(chosen.out, "abcd\n") << chosen.err;
}

// qxj loads the library from its own file, so a temp folder it cannot use does not
// matter; a bare file name is the one in the working folder, not one on a search path.
TEST(QxjTest, LoadsTheLibraryItselfWithoutATempFolder) {
  const qxjtest::TempFolder folder("qxj-no-temp-");
  const std::string missing = folder.path() + "/missing";
  const std::string plugin = QXJ_PLUGIN_PATH;
  const size_t slash = plugin.find_last_of("/\\");
  std::vector<std::string> argv = qxjtest::TargetCommand(QXJ_QXJ_PATH);
  argv.insert(argv.end(), {"--plugin", plugin.substr(slash + 1), "call",
                           "ConcatBinaryStringsQXJ", "ab", "cd"});
  qxjtest::ProcessOptions options;
  options.directory = plugin.substr(0, slash);
  options.env = {{"TMPDIR", missing}, {"TMP", missing}, {"TEMP", missing}};
  const qxjtest::ProcessResult r = qxjtest::RunProcess(argv, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "abcd\n") << r.err;
}

#if !defined(_WIN32)
// The completion script in a real interactive bash on a pseudo-terminal (script(1), of
// util-linux): each line is typed and a TAB pressed, then a key bound to print
// readline's line shows what the TAB made of it. Bash cuts words at "@" and ":" there,
// which a hand-built COMP_WORDS never shows. `package` loads the bash-completion
// package first and lets its loader find the script where `cmake --install` puts it.
void CheckCompletionInBash(bool package) {
  if (!std::filesystem::exists("/usr/bin/script"))
    GTEST_SKIP() << "no script(1) to give bash a pseudo-terminal";
  const char kPackage[] = "/usr/share/bash-completion/bash_completion";
  if (package && !std::filesystem::exists(kPackage))
    GTEST_SKIP() << "the bash-completion package is not installed";
  const qxjtest::TempFolder folder("qxj-completion-");
  const std::string dir = folder.path();
  std::ofstream(dir + "/README.md") << "x";
  std::filesystem::create_directory(dir + "/docs");
  const std::string script = std::string(QXJ_SOURCE_DIR) + "/tools/qxj-completion.bash";
  std::string rc = "PS1='$ '\n";
  if (package) {
    std::filesystem::create_directories(dir + "/share/completions");
    std::filesystem::copy_file(script, dir + "/share/completions/qxj");
    rc += "BASH_COMPLETION_USER_DIR='" + dir + "/share'\nsource " + kPackage + "\n";
  } else {
    rc += "source '" + script + "'\n";
  }
  rc += "bind -x '\"\\C-t\": printf \"\\nLINE=[%s]\\n\" \"$READLINE_LINE\"'\n";
  std::ofstream(dir + "/rc") << rc;
  struct Completion {
    std::string typed, line;  // before and after the TAB
  };
  const Completion cases[] = {
      {"qxj ba", "qxj batch "},
      {"qxj call NativeStringQXJ @fi", "qxj call NativeStringQXJ @file:"},
      {"qxj call NativeStringQXJ @file:REA", "qxj call NativeStringQXJ @file:README.md "},
      {"qxj call NativeStringQXJ @raw,file:do", "qxj call NativeStringQXJ @raw,file:docs/"},
      {"qxj call NativeStringQXJ @latin1,te", "qxj call NativeStringQXJ @latin1,text:"},
      {"qxj call NativeStringQXJ @raw,s", "qxj call NativeStringQXJ @raw,stdin "},
      {"qxj call NativeStringQXJ @ni", "qxj call NativeStringQXJ @nil "},
      {"qxj call strcompb", "qxj call StrCompBytesQXJ "},
      {"qxj call strcomp", "qxj call StrComp"},  // two names: their common start
      {"qxj help Hexs", "qxj help HexstringQXJ "},
      {"qxj --fail newM", "qxj --fail newMemoryBlock "},
      {"qxj list --pu", "qxj list --purpose "},
      {"qxj --plugin REA", "qxj --plugin README.md "},
      {"qxj batch --js", "qxj batch --json "},
  };
  std::string input;
  for (const Completion &c : cases) input += c.typed + "\t\x14\x01\x0b";  // TAB ^T ^A ^K
  input += "exit\n";
  qxjtest::ProcessOptions options;
  options.input = input;
  options.directory = dir;
#ifdef QXJ_EMULATED_BIN_DIR
  const std::string bin = QXJ_EMULATED_BIN_DIR;  // a cross build's qxj, through the emulator
#else
  const std::string qxj = QXJ_QXJ_PATH;
  const std::string bin = qxj.substr(0, qxj.rfind('/'));
#endif
  options.env = {{"PATH", bin + ":/usr/bin:/bin"}, {"HOME", dir}, {"TERM", "dumb"},
                 {"INPUTRC", "/dev/null"}, {"QXJ_PLUGIN", ""}};
  const qxjtest::ProcessResult r = qxjtest::RunProcess(
      {"/usr/bin/script", "-qec", "bash --rcfile '" + dir + "/rc' -i", "/dev/null"}, options);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> lines;
  const std::regex marker("LINE=\\[([^\\]\r\n]*)\\]");
  for (std::sregex_iterator m(r.out.begin(), r.out.end(), marker), end; m != end; ++m)
    lines.push_back((*m)[1]);
  ASSERT_EQ(lines.size(), std::size(cases)) << r.out;
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k], cases[k].line) << cases[k].typed;
}

TEST(QxjTest, BashCompletionWorksInAnInteractiveShell) { CheckCompletionInBash(false); }
TEST(QxjTest, BashCompletionWorksWithTheBashCompletionPackage) { CheckCompletionInBash(true); }
#endif  // !_WIN32

// A sparse file of `size` bytes in `folder`: big to qxj, nothing on disk.
std::string SparseFile(const qxjtest::TempFolder &folder, const std::string &name,
                       uintmax_t size) {
  const std::string path = folder.path() + "/" + name;
  std::ofstream(path, std::ios::binary).close();
  std::error_code ec;
  std::filesystem::resize_file(path, size, ec);
  EXPECT_FALSE(ec) << path << ": " << ec.message();
  return path;
}

// A file longer than an argument can hold is refused from its size alone, before a
// byte is read; a size past 4 GiB must not be cut to 32 bits on the way.
TEST(QxjTest, FilesTooBigForAnArgumentAreRefusedUnread) {
  const qxjtest::TempFolder folder("qxj-big-");
  const std::string over = SparseFile(folder, "over.bin", 0x7FFFFFFF);
  const std::string far = SparseFile(folder, "far.bin", 5ull << 30);
  RunCases({
      {{"call", "NativeStringQXJ", "@file:" + over}, "", "",
       "qxj: cannot read file .*over\\.bin: 2147483647 bytes, more than an argument can hold "
       "\\(2147483646 bytes\\)\n", 2},
      {{"call", "_yDecodeMemoryQXJ", "@file:" + far}, "", "",
       "qxj: cannot read file .*far\\.bin: 5368709120 bytes, more than .*\n", 2},
      {{"batch"}, "NativeStringQXJ @raw,file:" + over + "\nStrQXJ 2\n",
       "error: line 1: cannot read file " + over +
           ": 2147483647 bytes, more than an argument can hold (2147483646 bytes)\n2.0\n",
       "", 2},
  });
}

#if !defined(_WIN32)
// Files that state no size, or the wrong one, are read to their end: a pipe, a /proc
// file (0 bytes stated) and a /sys file (a page stated, a few bytes held).
TEST(QxjTest, SpecialFilesAreReadWhole) {
  std::string cpus;
  std::ifstream("/sys/devices/system/cpu/online", std::ios::binary) >> cpus;
  if (cpus.empty()) GTEST_SKIP() << "no /sys/devices/system/cpu/online here";
  std::string hex;
  for (unsigned char c : cpus + "\n") {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  RunCases({
      {{"--hex", "call", "ConcatBinaryStringsQXJ", "@file:/dev/stdin",
        "@file:/proc/sys/kernel/ostype", "@file:/sys/devices/system/cpu/online"},
       "ab", "61624C696E75780A" + hex + "\n", ""},
  });
}
#endif  // !_WIN32

// Inputs that qxj has no memory for, its address space capped at 128 MiB through the
// shell: a file of exactly the most an argument holds (so the size check lets it
// through), /dev/zero as a file and as standard input, a batch line of 100 MB. Each is
// reported with status 4, never given in part and never an abort; a batch goes on with
// its next line.
TEST(QxjTest, OutOfMemoryIsReportedNotAborted) {
#if defined(_WIN32)
  GTEST_SKIP() << "no ulimit, /bin/sh or /dev/zero on Windows";
#elif defined(QXJ_CHILD_EMULATOR)
  GTEST_SKIP() << "an address-space cap would apply to the emulator as well";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#else
  const qxjtest::TempFolder folder("qxj-memory-");
  const std::string full = SparseFile(folder, "full.bin", 0x7FFFFFFE);
  struct Limited {
    std::string feed;  // shell words that give qxj its standard input, before it starts
    std::vector<std::string> args;
    std::string out, err;
  };
  const std::string no_memory = "qxj: out of memory for argument s\n";
  const Limited cases[] = {
      {"", {"call", "NativeStringQXJ", "@file:" + full}, "", no_memory},
      {"", {"call", "CountOccurancesQXJ", "@raw,file:/dev/zero", "@hex:00"}, "", no_memory},
      {"exec </dev/zero;", {"call", "CountOccurancesQXJ", "@raw,stdin", "@hex:00"}, "",
       no_memory},
      {"", {"--json", "call", "NativeStringQXJ", "@file:/dev/zero"},
       "{\"line\":1,\"method\":\"NativeStringQXJ\",\"error\":\"out of memory for argument s\"}\n",
       no_memory},
      {"exec <<'EOF'\nNativeStringQXJ @file:/dev/zero\nStrQXJ 2\nEOF\n", {"batch"},
       "error: line 1: out of memory for argument s\n2.0\n", ""},
      {"{ echo StrQXJ 1; head -c 100000000 /dev/zero; echo; echo StrQXJ 2; } |", {"batch"},
       "1.0\nerror: line 2: out of memory for the line\n2.0\n", ""},
  };
  for (const Limited &c : cases) {
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "ulimit -v 131072 || exit 99\n" + c.feed + " exec \"$0\" \"$@\"",
        QXJ_QXJ_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const qxjtest::ProcessResult r = qxjtest::RunProcess(argv);
    const std::string what = Joined(c.args);
    EXPECT_EQ(r.exit_code, 4) << what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
  }
#endif
}

TEST(QxjTest, HelpDocumentsTheSyntax) {
  const qxjtest::ProcessResult r = Qxj({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const char *word : {"@nil", "@text:", "@hex:", "@file:", "@stdin", "@raw,file:", "(nil)",
                           "--raw", "--json", "batch", "--purpose", "--version", "--label",
                           "--hex", "--check", "--host-version", "--no-host-version", "--hide",
                           "--fail", "--not-in-runtime", "--tail", "--plugin", "QXJ_PLUGIN",
                           "--full-digits", "--quiet", "encoding: memoryblock", "$'...'"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
