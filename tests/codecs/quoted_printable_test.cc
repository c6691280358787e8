// Quoted-printable codec through the reference host: fixed cases, the line-length
// setting, the shape of encoded lines, round trips and overlapping calls.
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/models/quoted_printable_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Result;
using qxjtest::Str;
using Encode1Fn = REALstring(REALstring);
using Encode2Fn = REALstring(REALstring, int32_t);
using DecodeFn = REALstring(REALstring);

// Each string is the full declaration under which a function is looked up. The two encoder forms
// share a name and differ only in their parameters, so the whole text is needed to tell them
// apart.
constexpr const char *kEncode1 = "EncodingToQuotedPrintableQXJ(s as string) as string";
constexpr const char *kEncode2 =
    "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string";
constexpr const char *kDecode = "DecodingFromQuotedPrintableQXJ(s as string) as string";

// GoogleTest builds a new fixture object for each test, so these lookups run again every time. The
// function type given to Method must agree with the declaration string beside it, because the
// calls go through that pointer type.
class QuotedPrintableTest : public qxjtest::PluginTest {
 protected:
  Encode1Fn *encode1_ = Method<Encode1Fn>(kEncode1);
  Encode2Fn *encode2_ = Method<Encode2Fn>(kEncode2);
  DecodeFn *decode_ = Method<DecodeFn>(kDecode);
};

using qxjmodel::LineBreaksAsLf;

// Checks what every encoding must look like for line length `line_length` (2 or more):
// printable ASCII lines ended by CR LF, none ending in white space, none longer than
// the content limit plus the "=" of a soft break.
void ExpectWellFormed(const std::string &encoded, int32_t line_length, const std::string &what) {
  // Guards the subtraction on the next line: with fewer than two bytes, size() - 2 would wrap
  // around. A failed ASSERT here returns from this helper only, and the calling test goes on.
  ASSERT_GE(encoded.size(), 2u) << what;
  ASSERT_EQ(encoded.substr(encoded.size() - 2), "\r\n") << what;
  // For 72 the limit is 71: 70 columns of content and the "=". Below 5 it stays at 4, since an
  // escape such as "=3D" cannot be split and still needs its soft break, giving "=3D=".
  const int64_t limit = line_length >= 5 ? int64_t{line_length} - 1 : 4;
  size_t start = 0;
  while (start < encoded.size()) {
    const size_t end = encoded.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << what;
    const std::string line = encoded.substr(start, end - start);
    EXPECT_LE(static_cast<int64_t>(line.size()), limit) << what << ": " << line;
    for (unsigned char c : line) {
      // Lines are cut only at CR LF pairs, so a CR or LF standing alone stays inside a line and
      // fails here. The unsigned type keeps bytes from 0x80 up positive, and int{c} prints the
      // code instead of the character.
      EXPECT_TRUE((c >= 33 && c <= 126) || c == ' ' || c == '\t') << what << ": " << int{c};
    }
    // A line break in the input can produce an empty line, and back() must not be called on an
    // empty string.
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ') << what << ": " << line;
      EXPECT_NE(line.back(), '\t') << what << ": " << line;
    }
    start = end + 2;
  }
}

// White space right before a line break is escaped, so "a \r\n" gives "a=20", while at the end of
// the input the closing soft break covers it and "a " gives "a =". CR, LF, CR LF and LF CR each
// count as one break, so "\r\n\r" is two. Output that does not finish with a line break from the
// input is closed by "=" and CR LF.
TEST_F(QuotedPrintableTest, EncodesWithDefaultLineLength) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"Hello", "Hello=\r\n"},
      {"Hello\r\n", "Hello\r\n"},
      {"a=b", "a=3Db=\r\n"},
      {"caf\xC3\xA9", "caf=C3=A9=\r\n"},
      {"\xFF", "=FF=\r\n"},
      {std::string("\0\x7F~!", 4), "=00=7F~!=\r\n"},
      {"a \r\n", "a=20\r\n"},
      {"a\t\r\n", "a=09\r\n"},
      {"a  \r\n", "a =20\r\n"},
      {"a ", "a =\r\n"},
      {"a \tb", "a \tb=\r\n"},
      {" ", " =\r\n"},
      {"\n", "\r\n"},
      {"\r", "\r\n"},
      {"\r\n", "\r\n"},
      {"\n\r", "\r\n"},
      {"\r\r", "\r\n\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"\r\n\r", "\r\n\r\n"},
      {"a\nb", "a\r\nb=\r\n"},
      {std::string(100, 'a'), std::string(70, 'a') + "=\r\n" + std::string(30, 'a') + "=\r\n"},
      {std::string(70, 'a'), std::string(70, 'a') + "=\r\n"},
      {std::string(71, 'a'), std::string(70, 'a') + "=\r\na=\r\n"},
      // Escapes are never split: 23 of them fill 69 columns.
      {std::string(30, '\xFF'), [] {
         std::string s;
         for (int i = 0; i < 23; ++i) s += "=FF";
         s += "=\r\n";
         for (int i = 0; i < 7; ++i) s += "=FF";
         return s + "=\r\n";
       }()},
  };
  for (const Case &c : cases) {
    Str s = Str::Raw(c.input);
    Result r = Call(encode1_, s);
    EXPECT_EQ(r.bytes(), c.expected) << qxjtest::ToHex(c.input);
    EXPECT_EQ(r.encoding(), kEncodingASCII) << qxjtest::ToHex(c.input);
    // The one-argument form is the two-argument form with 72.
    EXPECT_EQ(Call(encode2_, s, 72).bytes(), c.expected) << qxjtest::ToHex(c.input);
  }
}

// Content may fill the line length minus 2. At 10 that is 8 columns: five letters and "=3D" fit
// exactly, but six letters would make 9, so the escape moves to the next line. At 2 no column is
// left, so a soft break comes before every character, even the first. At 4 the three columns of
// "=3D" exceed the 2 allowed, so it gets a line of its own.
TEST_F(QuotedPrintableTest, EncodesWithChosenLineLength) {
  struct Case {
    std::string input;
    int32_t line_length;
    std::string expected;
  } cases[] = {
      {std::string(20, 'a'), 10, "aaaaaaaa=\r\naaaaaaaa=\r\naaaa=\r\n"},
      {"aaaaaaa b", 10, "aaaaaaa =\r\nb=\r\n"},
      {"aaaaaa=", 10, "aaaaaa=\r\n=3D=\r\n"},
      {"aaaaa=", 10, "aaaaa=3D=\r\n"},
      {"ab", 2, "=\r\na=\r\nb=\r\n"},
      {"a\r\nb", 2, "=\r\na\r\n=\r\nb=\r\n"},
      {"abc", 3, "a=\r\nb=\r\nc=\r\n"},
      {"abc", 4, "ab=\r\nc=\r\n"},
      {"=", 4, "=\r\n=3D=\r\n"},
      {"==", 5, "=3D=\r\n=3D=\r\n"},
      {std::string(200, 'a'), std::numeric_limits<int32_t>::max(), std::string(200, 'a') + "=\r\n"},
  };
  for (const Case &c : cases) {
    Str s = Str::Raw(c.input);
    EXPECT_EQ(Call(encode2_, s, c.line_length).bytes(), c.expected)
        << c.input << " / " << c.line_length;
  }
}

TEST_F(QuotedPrintableTest, EncoderReadsStoredBytes) {
  // UTF-16 "A" is stored as 41 00.
  Str utf16 = Str::Text("A", kEncodingUTF16);
  // The zero byte appears as "=00", which shows that the text is not converted to another encoding
  // first.
  EXPECT_EQ(Call(encode1_, utf16).bytes(), "A=00=\r\n");
  Str utf8 = Str::Text("\u00E9");
  EXPECT_EQ(Call(encode1_, utf8).bytes(), "=C3=A9=\r\n");
}

TEST_F(QuotedPrintableTest, NilAndEmptyGiveNil) {
  Str nil;
  Str empty = Str::Raw("");
  Str empty_text = Str::Text("");
  // The loop works on bare handles; the three Str objects above keep owning them and must outlive
  // it.
  for (REALstring s : {nil.get(), empty.get(), empty_text.get()}) {
    EXPECT_TRUE(Call(encode1_, s).nil());
    EXPECT_TRUE(Call(encode2_, s, 72).nil());
    EXPECT_TRUE(Call(decode_, s).nil());
  }
  // Input that decodes to nothing.
  for (const char *text : {"=\r\n", "=", "=4", "=G5", "= \r\n", "=  junk"}) {
    // These are soft breaks, with or without padding or a line end, an escape cut short and an
    // escape with a bad digit. Each is dropped whole, and an empty result is reported as nil, not
    // as an empty string.
    Str s = Str::Raw(text);
    EXPECT_TRUE(Call(decode_, s).nil()) << text;
  }
}

TEST_F(QuotedPrintableTest, FailedBuildGivesNilAndReleasesEverything) {
  // This input has output in both directions, so a nil below comes from the failed build and not
  // from an empty result.
  Str s = Str::Raw("Hello=3D");
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(encode1_, s).nil());
  EXPECT_TRUE(Call(encode2_, s, 10).nil());
  EXPECT_TRUE(Call(decode_, s).nil());
}

// The setting lives in the loaded plugin, so this test runs on its own instance.
TEST_F(QuotedPrintableTest, LineLengthSettingPersists) {
  std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  auto *encode1 = plugin->Get<Encode1Fn>(kEncode1);
  auto *encode2 = plugin->Get<Encode2Fn>(kEncode2);
  ASSERT_NE(encode1, nullptr);
  ASSERT_NE(encode2, nullptr);
  Str s = Str::Raw(std::string(100, 'a'));
  const std::string at72 = std::string(70, 'a') + "=\r\n" + std::string(30, 'a') + "=\r\n";
  std::string at40;
  // At 40 a line holds 38 letters, so 100 split into 38, 38 and 24. At 10 it holds 8, giving
  // twelve full lines and one of 4.
  for (int i = 0; i < 100; i += 38) at40 += std::string(std::min(38, 100 - i), 'a') + "=\r\n";
  const std::string at10 = [] {
    std::string r;
    for (int i = 0; i < 100; i += 8) r += std::string(std::min(8, 100 - i), 'a') + "=\r\n";
    return r;
  }();

  // The rows run in order on one plugin, and each depends on the setting left by those before it,
  // so they cannot be reordered or removed singly. A length of 1 or less uses the stored value and
  // leaves it unchanged: after 40, the rows with 0, 1 and the minimum all still break at 40.
  struct Step {
    int form;  // 1 or 2
    int32_t line_length;
    bool nil_input;
    const std::string *expected;  // nullptr for a nil input
  } steps[] = {
      {2, 0, false, &at72},  // the setting starts at 72
      {2, 40, false, &at40},
      {2, 0, false, &at40},
      {2, 1, false, &at40},
      {2, std::numeric_limits<int32_t>::min(), false, &at40},
      {1, 0, false, &at72},  // the one-argument form stores 72
      {2, -5, false, &at72},
      {2, 10, true, nullptr},  // stored even when there is nothing to encode
      {2, 0, false, &at10},
      {2, 40, false, &at40},
      {1, 0, false, &at72},
  };
  for (const Step &step : steps) {
    Result r = step.form == 1 ? Call(encode1, step.nil_input ? nullptr : s.get())
                              : Call(encode2, step.nil_input ? nullptr : s.get(), step.line_length);
    // A nil result alone does not show that 10 was stored; the next row does, by passing 0 and
    // expecting lines made for 10.
    if (step.expected == nullptr) {
      EXPECT_TRUE(r.nil());
    } else {
      EXPECT_EQ(r.bytes(), *step.expected) << step.form << " / " << step.line_length;
    }
  }
}

// An "=" before white space or a line break drops the rest of the line and one break, so "=\n\n"
// leaves one LF. Otherwise it takes the next two characters as digits, and if either is not
// hexadecimal all three vanish: in "a==41" the group "==4" goes and "1" remains. Line breaks of
// every form come out as LF.
TEST_F(QuotedPrintableTest, Decodes) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"caf=C3=A9", "caf\xC3\xA9"},
      {"a=3db", "a=b"},
      {"=41=4a=4B", "AJK"},
      {"Hello=\r\nWorld", "HelloWorld"},
      {"Hello=  \r\nWorld", "HelloWorld"},
      {"Hello= x\r\nWorld", "HelloWorld"},
      {"Hello=\t\tjunk=41\nWorld", "HelloWorld"},
      {"Hello=\n\rWorld", "HelloWorld"},
      {"Hello=\rWorld", "HelloWorld"},
      {"Hello=\n\nWorld", "Hello\nWorld"},
      {"a=\n\nb", "a\nb"},
      {"line1\r\nline2", "line1\nline2"},
      {"a\rb\nc\n\rd\r\re", "a\nb\nc\nd\n\ne"},
      {"a=G5b", "ab"},
      {"a=4Gb", "ab"},
      {"a=4", "a"},
      {"a=", "a"},
      {"a= ", "a"},
      {"a==41", "a1"},             // the second "=" is taken as a digit
      {"a=A\r\nb", "a\nb"},         // the CR is the escape's second digit
      {"\xFF\tx \x01", "\xFF\tx \x01"},  // bytes quoted-printable would escape stay
      {"x=00y", std::string("x\0y", 3)},
  };
  for (const Case &c : cases) {
    Str s = Str::Raw(c.input);
    Result r = Call(decode_, s);
    // Comparing as hex keeps zero bytes and control characters readable in a failure message.
    EXPECT_EQ(qxjtest::ToHex(r.bytes()), qxjtest::ToHex(c.expected)) << c.input;
    EXPECT_EQ(r.encoding(), kEncodingASCII) << c.input;
  }
  // The stored bytes are decoded, whatever the string's encoding.
  Str utf16 = Str::Text("A", kEncodingUTF16);  // 41 00
  EXPECT_EQ(qxjtest::ToHex(Call(decode_, utf16).bytes()), "4100");
}

// Generated bytes, rich in white space, line breaks and "=", at several line lengths
// and at sizes that make the output outgrow its first block.
TEST_F(QuotedPrintableTest, RoundTripsGeneratedBytes) {
  // The seed is fixed and values come from rng() with a remainder, so the same inputs are
  // generated on every run and a failure can be repeated.
  std::mt19937 rng(2045);
  const int32_t line_lengths[] = {2, 3, 4, 5, 6, 10, 72, 76, 1000,
                                  std::numeric_limits<int32_t>::max()};
  for (int length : {1, 2, 3, 40, 500, 3000, 20000}) {
    for (int32_t line_length : line_lengths) {
      std::string input;
      for (int i = 0; i < length; ++i) {
        // Of 20 values, 0 to 6 index the seven special characters, where the space counts twice, 7
        // to 13 give printable characters from 33 to 126, and 14 to 19 give any byte.
        const unsigned r = rng() % 20;
        const char special[] = {' ', ' ', '\t', '\r', '\n', '=', '\0'};
        if (r < 7) {
          input += special[r];
        } else if (r < 14) {
          input += static_cast<char>(33 + rng() % 94);
        } else {
          input += static_cast<char>(rng() % 256);
        }
      }
      const std::string what = std::to_string(length) + " / " + std::to_string(line_length);
      Str s = Str::Raw(input);
      Result encoded = Call(encode2_, s, line_length);
      ExpectWellFormed(encoded.bytes(), line_length, what);
      Result decoded = Call(decode_, encoded.get());
      // The kind of line break does not survive the trip: the encoder writes CR LF for each form
      // and the decoder returns LF. The input is therefore normalized before the comparison.
      EXPECT_EQ(decoded.bytes(), LineBreaksAsLf(input)) << what;
    }
  }
}

// Calls may overlap: each keeps its own working state.
TEST_F(QuotedPrintableTest, ConcurrentCallsDoNotInterfere) {
  constexpr int kThreads = 8;
  std::vector<std::string> inputs, encoded;
  std::mt19937 rng(7);
  for (int t = 0; t < kThreads; ++t) {
    std::string input;
    for (int i = 0; i < 3000 + 100 * t; ++i) input += static_cast<char>(rng() % 256);
    inputs.push_back(input);
    Str s = Str::Raw(input);
    // The expected output is made here, before any thread starts. Each thread has its own line
    // length, from 5 to 68 in steps of 9, so a call that picked up another thread's length would
    // break its lines elsewhere.
    encoded.push_back(Call(encode2_, s, 5 + 9 * t).bytes());
  }
  // Taken after the single-threaded encoding and before the threads start, so the final balance
  // covers just the strings the threads create.
  const qxjhost::Snapshot before = qxjhost::Take();
  // Each thread writes only its own element, so no lock is needed, and the counts are read after
  // the join.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      REALstring s = qxjhost::NewString(inputs[t], kEncodingRawBytes);
      for (int i = 0; i < 50; ++i) {
        // The functions are called directly here, without the Call wrapper, so both results must
        // be released by hand in each round.
        REALstring e = encode2_(s, 5 + 9 * t);
        REALstring d = decode_(e);
        if (qxjhost::Bytes(e) != encoded[t] || qxjhost::Bytes(d) != LineBreaksAsLf(inputs[t])) {
          ++failures[t];
        }
        qxjhost::Release(d);
        qxjhost::Release(e);
      }
      qxjhost::Release(s);
    });
  }
  // The join must come before the counts and the second snapshot are read; until then threads may
  // still be writing or holding strings.
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), 0), "");
}

TEST_F(QuotedPrintableTest, LongMixedInputsMatchTheRulesByteByByte) {
  // Runs of letters long and short, white space before line breaks and at block ends,
  // escapes in between, at line lengths that cut inside and between the runs.
  const std::string alphabets[] = {
      "abcdefghijklmnopqrstuvwxyz",
      "abcdefghij \t\r\n=\xC3\xA9\x00\x7F~!",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \r\n",
      "\xE6\xBC\xA2\xE5 \xAD\x97=",
  };
  std::mt19937 rng(2045);
  for (const std::string &alphabet : alphabets) {
    for (int size : {1, 15, 16, 17, 33, 100, 1000, 5000}) {
      std::string bytes(static_cast<size_t>(size), '\0');
      // A character repeated in an alphabet is drawn more often, so the one made mostly of "a"
      // gives long runs with few breaks.
      for (char &c : bytes) c = alphabet[rng() % alphabet.size()];
      Str s = Str::Raw(bytes);
      for (int32_t line_length : {2, 3, 4, 5, 6, 10, 19, 72, 76, 200, 1 << 30}) {
        Result r = Call(encode2_, s, line_length);
        // The strings are compared inside ASSERT_TRUE so that a mismatch prints the parameters and
        // not thousands of bytes. The first mismatch ends the test.
        ASSERT_TRUE(r.bytes() == qxjmodel::EncodeQuotedPrintable(bytes, line_length))
            << "size " << size << " line length " << line_length << " alphabet " << alphabet;
      }
    }
  }
}

TEST_F(QuotedPrintableTest, LongMixedTextDecodesByTheRulesByteByByte) {
  // Long copied runs, escapes valid and not, soft breaks with and without padding,
  // and line breaks of every form.
  const std::string alphabets[] = {
      "abcdefghijklmnopqrstuvwxyz=",
      "ab=3D4fG \t\r\n\xFF",
      "=\r\n",
  };
  std::mt19937 rng(3301);
  for (const std::string &alphabet : alphabets) {
    for (int size : {1, 2, 3, 15, 16, 17, 31, 32, 33, 100, 1000, 5000}) {
      std::string text(static_cast<size_t>(size), '\0');
      for (char &c : text) c = alphabet[rng() % alphabet.size()];
      Str s = Str::Raw(text);
      Result r = Call(decode_, s);
      const std::string want = qxjmodel::DecodeQuotedPrintable(text);
      // The model returns an empty string where the plugin gives nil, so that case is checked
      // apart. It does occur: a single "=" decodes to nothing.
      if (want.empty()) {
        EXPECT_TRUE(r.nil()) << qxjtest::ToHex(text);
      } else {
        ASSERT_TRUE(r.bytes() == want) << qxjtest::ToHex(text);
      }
    }
  }
}

}  // namespace
