// The host-language examples of the manual (docs/METHODS.md, docs/CHOOSING.md), each
// called through the reference host and compared with the result its comment shows.
// An example is one line of a ```basic block:
//
//   Dim NAME As TYPE = CALL  // EXPECTED
//
// CALL is METHOD(VALUE, ...) or LenB(CALL); the method is chosen among its overloads
// by the number of values, and left-out parameters take their declared defaults.
// TYPE must be the result's type. A VALUE, and EXPECTED likewise, is one of:
//   "text"              UTF-8 text ("" for a quote); as a result, what qxj prints
//   Text("text", LABEL) the text stored in that encoding and labelled with it
//   Bytes("C3A9"[, LABEL]) exactly these bytes, labelled LABEL (raw when left out)
//   Block("C3A9")       a memory block of these bytes
//   Nil, True, False, an integer, a double (compared bit for bit)
// LABEL is a name of the manual's label table. A line that does not read as this is
// a failure, so that the examples cannot drift out of the checked form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"
#include "host/invoke.h"
#include "tests/support/plugin_test.h"

namespace {

struct Label {
  const char *name;
  uint32_t id;
};
const Label kLabels[] = {
    {"raw", kEncodingRawBytes}, {"macroman", kEncodingMacRoman},
    {"latin1", kEncodingLatin1}, {"cp1252", kEncodingWindowsLatin1},
    {"ascii", kEncodingASCII},  {"utf16", kEncodingUTF16},
    {"utf8", kEncodingUTF8},    {"utf32", kEncodingUTF32},
};

struct Literal {
  enum Kind { kNil, kString, kText, kBytes, kBlock, kNumber, kBoolean } kind = kNil;
  std::string text;  // the text, the bytes, or the number as written
  uint32_t label = kEncodingUTF8;
  bool boolean = false;
};

struct CallExpr {
  std::string method;
  bool lenb = false;  // LenB(inner)
  std::vector<Literal> args;
};

struct Example {
  std::string file;
  std::string line;
  std::string type;  // as written after As
  CallExpr call;
  Literal expected;
};

// A cursor over one line; every Read* skips blanks first and answers false, leaving
// an error, when the text there is not what it reads.
class Reader {
 public:
  explicit Reader(const std::string &s) : s_(s) {}
  std::string error;

  void Blanks() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  bool AtEnd() {
    Blanks();
    return p_ == s_.size();
  }
  bool Take(const std::string &token) {
    Blanks();
    if (s_.compare(p_, token.size(), token) != 0) return false;
    p_ += token.size();
    return true;
  }
  bool Expect(const std::string &token) {
    if (Take(token)) return true;
    return Fail("expected " + token);
  }
  bool Word(std::string *out) {
    Blanks();
    const size_t start = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
      ++p_;
    *out = s_.substr(start, p_ - start);
    return !out->empty() || Fail("expected a name");
  }
  bool Quoted(std::string *out) {
    Blanks();
    if (p_ >= s_.size() || s_[p_] != '"') return Fail("expected a string literal");
    out->clear();
    for (++p_; p_ < s_.size(); ++p_) {
      if (s_[p_] != '"') {
        *out += s_[p_];
      } else if (p_ + 1 < s_.size() && s_[p_ + 1] == '"') {
        *out += '"';
        ++p_;
      } else {
        ++p_;
        return true;
      }
    }
    return Fail("unterminated string literal");
  }
  bool LabelName(uint32_t *id) {
    std::string name;
    if (!Word(&name)) return false;
    for (const Label &l : kLabels)
      if (name == l.name) {
        *id = l.id;
        return true;
      }
    return Fail("unknown label " + name);
  }
  bool Value(Literal *out) {
    Blanks();
    *out = Literal();
    if (p_ < s_.size() && s_[p_] == '"') {
      out->kind = Literal::kString;
      return Quoted(&out->text);
    }
    if (p_ < s_.size() && (s_[p_] == '-' || std::isdigit(static_cast<unsigned char>(s_[p_])))) {
      const size_t start = p_++;
      while (p_ < s_.size() && std::strchr("0123456789.eE+-", s_[p_]) != nullptr) ++p_;
      out->kind = Literal::kNumber;
      out->text = s_.substr(start, p_ - start);
      return true;
    }
    std::string word;
    if (!Word(&word)) return false;
    if (word == "Nil") return (out->kind = Literal::kNil), true;
    if (word == "True" || word == "False") {
      out->kind = Literal::kBoolean;
      out->boolean = word == "True";
      return true;
    }
    if (word == "Text") {
      out->kind = Literal::kText;
      return Expect("(") && Quoted(&out->text) && Expect(",") && LabelName(&out->label) &&
             Expect(")");
    }
    if (word == "Bytes" || word == "Block") {
      out->kind = word == "Bytes" ? Literal::kBytes : Literal::kBlock;
      out->label = kEncodingRawBytes;
      std::string hex;
      if (!Expect("(") || !Quoted(&hex)) return false;
      if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return Fail("bytes are an even number of upper-case hex digits");
      out->text = qxjtest::FromHex(hex);
      if (out->kind == Literal::kBytes && Take(",") && !LabelName(&out->label)) return false;
      return Expect(")");
    }
    return Fail("unknown value " + word);
  }
  bool Call(CallExpr *out) {
    if (!Word(&out->method) || !Expect("(")) return false;
    if (out->method == "LenB") {
      out->lenb = true;
      CallExpr inner;
      if (!Call(&inner) || !Expect(")")) return false;
      out->method = inner.method;
      out->args = inner.args;
      return true;
    }
    if (Take(")")) return true;
    do {
      out->args.emplace_back();
      if (!Value(&out->args.back())) return false;
    } while (Take(","));
    return Expect(")");
  }

 private:
  bool Fail(const std::string &what) {
    if (error.empty()) error = what + " at column " + std::to_string(p_ + 1);
    return false;
  }
  const std::string &s_;
  size_t p_ = 0;
};

// False, with the reason in *error, for a line that is not an example.
bool ParseExample(const std::string &line, Example *out, std::string *error) {
  Reader r(line);
  std::string variable;
  const bool ok = r.Expect("Dim") && r.Word(&variable) && r.Expect("As") && r.Word(&out->type) &&
                  r.Expect("=") && r.Call(&out->call) && r.Expect("//") &&
                  r.Value(&out->expected) && r.AtEnd();
  if (!ok) *error = r.error.empty() ? "text after the example" : r.error;
  return ok;
}

// Every example of a file, with the method section each stands in (empty outside one).
std::vector<std::pair<std::string, Example>> ReadExamples(const std::string &name) {
  std::ifstream in(std::string(QXJ_SOURCE_DIR) + "/docs/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::pair<std::string, Example>> found;
  std::string section;
  bool in_block = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) section = line.rfind("## `", 0) == 0 ? line.substr(4, line.size() - 5) : "";
    if (line == "```basic") {
      in_block = true;
    } else if (in_block && line.rfind("```", 0) == 0) {
      in_block = false;
    } else if (in_block && !line.empty()) {
      Example e;
      e.file = name;
      e.line = line;
      std::string error;
      if (ParseExample(line, &e, &error)) found.emplace_back(section, e);
      else ADD_FAILURE() << name << ": " << error << "\n  " << line;
    }
  }
  EXPECT_FALSE(in_block) << name << ": a ```basic block is not closed";
  return found;
}

char TypeLetter(std::string type) {
  for (char &c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return qxjhost::TypeCode(type);
}

// The argument a literal gives for a parameter of type `t`; false when it cannot.
bool MakeArgument(const Literal &l, char t, qxjhost::Value *v, std::string *error) {
  v->type = t;
  switch (t) {
    case 's':
      if (l.kind == Literal::kNil) return true;
      if (l.kind == Literal::kString) v->s = qxjhost::NewString(l.text, kEncodingUTF8);
      else if (l.kind == Literal::kText) v->s = qxjhost::NewText(l.text, l.label);
      else if (l.kind == Literal::kBytes) v->s = qxjhost::NewString(l.text, l.label);
      else break;
      return true;
    case 'm':
      if (l.kind == Literal::kNil) return true;
      if (l.kind != Literal::kBlock) break;
      v->m = qxjhost::NewMemoryBlock(l.text);
      return true;
    case 'b':
      if (l.kind != Literal::kBoolean) break;
      v->b = l.boolean ? 1 : 0;
      return true;
    case 'i':
    case 'd': {
      if (l.kind != Literal::kNumber) break;
      errno = 0;
      char *end = nullptr;
      if (t == 'd') {
        v->d = std::strtod(l.text.c_str(), &end);
      } else {
        const long long n = std::strtoll(l.text.c_str(), &end, 10);
        if (n < INT32_MIN || n > INT32_MAX) break;
        v->i = static_cast<int32_t>(n);
      }
      if (errno != 0 || *end != '\0') break;
      return true;
    }
  }
  *error = "a value that does not fit a parameter of type " + std::string(1, t);
  return false;
}

// A default written in a declaration, as a literal.
Literal DefaultLiteral(const std::string &text) {
  Literal l;
  if (text == "false" || text == "true") {
    l.kind = Literal::kBoolean;
    l.boolean = text == "true";
  } else {
    l.kind = Literal::kNumber;
    l.text = text;
  }
  return l;
}

// What qxj prints for a string result: UTF-8 text, or the stored bytes for ascii, raw
// and unknown labels.
std::string Printed(REALstring s) {
  const uint32_t label = qxjhost::Encoding(s);
  for (const Label &l : kLabels)
    if (l.id == label && label != kEncodingASCII && label != kEncodingRawBytes)
      return qxjhost::ToUTF8(s);
  return qxjhost::Bytes(s);
}

// Empty when the result is the expected one, otherwise what it was.
std::string Compare(const qxjhost::Value &r, const Literal &want) {
  const auto shown = [](const std::string &what) { return "got " + what; };
  switch (r.type) {
    case 's': {
      if (r.s == nullptr) return want.kind == Literal::kNil ? "" : shown("Nil");
      const std::string bytes = qxjhost::Bytes(r.s);
      const uint32_t label = qxjhost::Encoding(r.s);
      const std::string description =
          "Bytes(\"" + qxjtest::ToHex(bytes) + "\") labelled " + std::to_string(label);
      if (want.kind == Literal::kString) return Printed(r.s) == want.text ? "" : shown(description);
      if (want.kind == Literal::kBytes)
        return bytes == want.text && label == want.label ? "" : shown(description);
      if (want.kind == Literal::kText) {
        std::string stored;
        if (!qxjhost::Convert(want.text, kEncodingUTF8, want.label, &stored)) return "bad label";
        return bytes == stored && label == want.label ? "" : shown(description);
      }
      return shown(description);
    }
    case 'm':
      if (r.m == nullptr) return want.kind == Literal::kNil ? "" : shown("Nil");
      return want.kind == Literal::kBlock && qxjhost::BlockBytes(r.m) == want.text
                 ? ""
                 : shown("Block(\"" + qxjtest::ToHex(qxjhost::BlockBytes(r.m)) + "\")");
    case 'b':
      return want.kind == Literal::kBoolean && want.boolean == (r.b != 0)
                 ? ""
                 : shown(r.b != 0 ? "True" : "False");
    case 'i':
      return want.kind == Literal::kNumber && want.text == std::to_string(r.i)
                 ? ""
                 : shown(std::to_string(r.i));
    case 'd': {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", r.d);
      if (want.kind != Literal::kNumber) return shown(text);
      char *end = nullptr;
      const double d = std::strtod(want.text.c_str(), &end);
      return *end == '\0' && d == r.d ? "" : shown(text);
    }
  }
  return "a result of no known type";
}

class HostExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxjhost::Reset();
    plugin_ = qxjtest::LoadPlugin();
    ASSERT_NE(plugin_, nullptr);
  }
  void TearDown() override {
    plugin_.reset();
    qxjhost::Reset();
  }

  // Runs one example; empty when it gives what its comment says.
  std::string Run(const Example &e) {
    const qxjhost::Method *method = nullptr;
    qxjhost::Declaration declaration;
    for (const qxjhost::Method &m : plugin_->methods()) {
      qxjhost::Declaration d;
      if (!qxjhost::ParseDeclaration(m.declaration, &d) || d.name != e.call.method) continue;
      const size_t n = e.call.args.size();
      if (n < d.Required() || n > d.parameters.size()) continue;
      if (method != nullptr && declaration.parameters.size() == n) continue;
      method = &m;
      declaration = d;
    }
    if (method == nullptr) return "no overload of " + e.call.method + " takes these arguments";
    const char wanted = e.call.lenb ? 'i' : declaration.result;
    if (TypeLetter(e.type) != wanted) return "the result is not a " + e.type;

    std::vector<qxjhost::Value> args(declaration.parameters.size());
    std::string error;
    bool made = true;
    for (size_t k = 0; k < args.size() && made; ++k) {
      const qxjhost::Parameter &p = declaration.parameters[k];
      const Literal l = k < e.call.args.size() ? e.call.args[k] : DefaultLiteral(*p.default_value);
      made = MakeArgument(l, p.type, &args[k], &error);
    }
    qxjhost::Value r;
    if (made) {
      const qxjhost::Snapshot before = qxjhost::Take();
      if (!qxjhost::Invoke(declaration.Signature(), method->function, args, &r)) {
        error = "cannot call " + method->declaration;
      } else {
        const bool string = r.type == 's' && r.s != nullptr;
        const bool block = r.type == 'm' && r.m != nullptr;
        error = qxjhost::Imbalance(before, qxjhost::Take(), string ? 1 : 0, block ? 1 : 0);
        if (const auto raised = qxjhost::TakeException()) error += "raised " + raised->class_name;
        if (error.empty() && e.call.lenb) {
          qxjhost::Value length;
          length.type = 'i';
          length.i = qxjhost::Length(r.s);
          error = Compare(length, e.expected);
        } else if (error.empty()) {
          error = Compare(r, e.expected);
        }
        qxjhost::Release(r.s);
        qxjhost::ReleaseBlock(r.m);
      }
    }
    for (const qxjhost::Value &a : args) {
      qxjhost::Release(a.s);
      qxjhost::ReleaseBlock(a.m);
    }
    return error;
  }

  std::unique_ptr<qxjhost::Plugin> plugin_;
};

TEST_F(HostExamplesTest, EveryExampleGivesTheResultShown) {
  for (const char *file : {"METHODS.md", "CHOOSING.md"}) {
    std::string last;
    for (const auto &[section, e] : ReadExamples(file)) {
      // The quoted-printable encoder's line length is shared: each section's examples
      // run in order on a plugin of their own, as loaded.
      if (section != last) SetUp();
      last = section;
      EXPECT_EQ(Run(e), "") << file << (section.empty() ? "" : ", " + section) << "\n  " << e.line;
    }
  }
}

TEST_F(HostExamplesTest, EveryMethodSectionHasOne) {
  std::vector<std::string> sections;
  for (const auto &[section, e] : ReadExamples("METHODS.md")) {
    EXPECT_EQ(section.substr(0, section.find('(')), e.call.method)
        << "an example of another method in the section of " << section;
    if (sections.empty() || sections.back() != section) sections.push_back(section);
  }
  std::vector<std::string> registered;
  for (const qxjhost::Method &m : plugin_->methods()) registered.push_back(m.declaration);
  EXPECT_EQ(sections, registered);
}

// The labels the examples name are the manual's label table, id for id.
TEST(HostExampleReaderTest, LabelsAreTheManualsTable) {
  std::ifstream in(std::string(QXJ_SOURCE_DIR) + "/docs/METHODS.md", std::ios::binary);
  std::vector<std::pair<std::string, uint32_t>> table;
  bool in_labels = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_labels = line == "## Labels";
    if (!in_labels || line.rfind("| ", 0) != 0 || line.rfind("| label ", 0) == 0) continue;
    const size_t bar = line.find(" | ", 2);
    const std::string name = line.substr(2, bar - 2);
    table.emplace_back(name, static_cast<uint32_t>(std::strtoul(line.c_str() + bar + 3, nullptr, 0)));
    EXPECT_NE(line.find("`encoding: " + std::string(line.substr(bar + 3, line.find(' ', bar + 3) - bar - 3))),
              std::string::npos)
        << line;
  }
  std::vector<std::pair<std::string, uint32_t>> known;
  for (const Label &l : kLabels) known.emplace_back(l.name, l.id);
  std::sort(table.begin(), table.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(table, known);
}

// The reader itself: what it refuses is refused with a reason.
TEST(HostExampleReaderTest, RefusesWhatIsNotAnExample) {
  const char *const bad[] = {
      "Dim s As String = EncodingToHexQXJ(\"a\")",             // no expected result
      "Dim s As String = EncodingToHexQXJ(\"a)  // \"61\"",     // unterminated literal
      "Dim s As String = EncodingToHexQXJ(Bytes(\"4\"))  // Nil",  // odd digits
      "Dim s As String = EncodingToHexQXJ(Text(\"a\", ebcdic))  // Nil",
      "s = EncodingToHexQXJ(\"a\")  // \"61\"",
      "Dim s As String = EncodingToHexQXJ(\"a\")  // \"61\" extra",
  };
  for (const char *line : bad) {
    Example e;
    std::string error;
    EXPECT_FALSE(ParseExample(line, &e, &error)) << line;
    EXPECT_NE(error, "") << line;
  }
  Example e;
  std::string error;
  ASSERT_TRUE(ParseExample("Dim n As Integer = LenB(F(Bytes(\"00FF\", utf16), \"a\"\"b\", -2, Nil))  // 2",
                           &e, &error)) << error;
  EXPECT_TRUE(e.call.lenb);
  ASSERT_EQ(e.call.args.size(), 4u);
  EXPECT_EQ(e.call.args[0].text, std::string("\0\xFF", 2));
  EXPECT_EQ(e.call.args[0].label, static_cast<uint32_t>(kEncodingUTF16));
  EXPECT_EQ(e.call.args[1].text, "a\"b");
  EXPECT_EQ(e.call.args[2].text, "-2");
  EXPECT_EQ(e.call.args[3].kind, Literal::kNil);
}

}  // namespace
