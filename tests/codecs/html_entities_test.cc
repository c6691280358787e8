// HTML character references: the entity table and its lookups, the encoder, the
// decoder, the readiness test, and encode/decode round trips on generated text.
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codecs/html_entity_table.h"
#include "tests/models/html_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxj::escapecodes;
using qxj::kEscapeCodeCount;
using qxjtest::Call;
using qxjtest::Result;
using qxjtest::Str;
using StringFn = REALstring(REALstring);
using BoolFn = unsigned char(REALstring);

constexpr const char *kEncodeDecl = "EncodingToHTMLQXJ(s as string) as string";
constexpr const char *kDecodeDecl = "DecodingFromHTMLQXJ(s as string) as string";
constexpr const char *kReadyDecl = "StringIsHTMLreadyQXJ(s as string) as boolean";

// UTF-16 units in host order, as a host string's stored bytes.
std::string UnitBytes(const std::u16string &units) {
  return std::string(reinterpret_cast<const char *>(units.data()), units.size() * 2);
}

std::string Utf8Of(const std::u16string &units) {
  std::string out;
  EXPECT_TRUE(qxjhost::Convert(UnitBytes(units), kEncodingUTF16, kEncodingUTF8, &out));
  return out;
}

const qxj::EscapeCode *LinearByCode(uint32_t code) {
  for (int i = 0; i < kEscapeCodeCount; ++i)
    if (escapecodes[i].code == code) return &escapecodes[i];
  return nullptr;
}

const qxj::EscapeCode *LinearByName(const std::string &name) {
  for (int i = 0; i < kEscapeCodeCount; ++i)
    if (name == escapecodes[i].name) return &escapecodes[i];
  return nullptr;
}

const qxj::EscapeCode *IndexedByName(const std::string &name) {
  std::u16string units(name.begin(), name.end());
  return qxj::EscapeCodeForName(reinterpret_cast<const uint16_t *>(units.data()),
                                static_cast<int32_t>(units.size()));
}

// 7-bit text in which the only markup characters are the '&'s of references, each an
// entity name or "#" and decimal digits, closed by ';'.
bool SafeForHtml(const std::string &bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80 || c == '"' || c == '\'' || c == '<' || c == '>') return false;
    if (c != '&') continue;
    const size_t end = bytes.find(';', i);
    if (end == std::string::npos) return false;
    const std::string body = bytes.substr(i + 1, end - i - 1);
    const bool numeric = body.size() >= 2 && body[0] == '#' &&
                         body.find_first_not_of("0123456789", 1) == std::string::npos;
    if (!numeric && LinearByName(body) == nullptr) return false;
    i = end;
  }
  return true;
}

// --- The table itself, checked against the facts of HTML 4.01 that do not depend on
// remembering every row.

TEST(HtmlEntityTable, HasTheShapeOfHtml401PlusApos) {
  EXPECT_EQ(escapecodes[kEscapeCodeCount].code, 0u);
  EXPECT_EQ(escapecodes[kEscapeCodeCount].name, nullptr);

  std::set<std::string> names;
  std::map<std::string, int> folded;  // lower-cased name -> rows
  std::set<std::string> longest8, longest7;
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const qxj::EscapeCode &row = escapecodes[i];
    ASSERT_NE(row.name, nullptr) << i;
    const std::string name = row.name;
    if (i > 0) {
      EXPECT_LT(escapecodes[i - 1].code, row.code) << name;  // ascending, so distinct
    }
    EXPECT_GE(row.code, 34u) << name;
    EXPECT_LE(row.code, 9830u) << name;
    EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    EXPECT_GE(name.size(), 2u) << name;
    EXPECT_LE(name.size(), 8u) << name;
    std::string lower;
    for (char c : name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
          << name;
      lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    ++folded[lower];
    if (name.size() == 8) longest8.insert(name);
    if (name.size() == 7) longest7.insert(name);
  }
  EXPECT_EQ(names.size(), 253u);
  EXPECT_EQ(longest8, (std::set<std::string>{"thetasym"}));
  EXPECT_EQ(longest7, (std::set<std::string>{"Epsilon", "Omicron", "Upsilon", "epsilon",
                                             "omicron", "upsilon", "alefsym"}));
  // Case tells rows apart, and only ever an upper-case and a lower-case form.
  for (const auto &[lower, rows] : folded) EXPECT_LE(rows, 2) << lower;
  EXPECT_EQ(folded["alpha"], 2);
  EXPECT_EQ(folded["dagger"], 2);
  EXPECT_EQ(folded["amp"], 1);

  // The whole Latin-1 upper half has names.
  for (uint32_t code = 160; code <= 255; ++code) EXPECT_NE(LinearByCode(code), nullptr) << code;

  // Values the codecs' behaviour is pinned to.
  const std::map<std::string, uint32_t> known = {
      {"quot", 34},     {"amp", 38},     {"apos", 39},      {"lt", 60},       {"gt", 62},
      {"nbsp", 160},    {"eacute", 233}, {"yuml", 255},     {"OElig", 338},   {"Yuml", 376},
      {"fnof", 402},    {"Alpha", 913},  {"Omega", 937},    {"alpha", 945},   {"sigmaf", 962},
      {"sigma", 963},   {"epsilon", 949}, {"thetasym", 977}, {"piv", 982},    {"ensp", 8194},
      {"euro", 8364},   {"alefsym", 8501}, {"sup", 8835},   {"sup2", 178},    {"diams", 9830},
      {"lArr", 8656},   {"larr", 8592},  {"Prime", 8243},   {"prime", 8242},  {"loz", 9674},
  };
  for (const auto &[name, code] : known) {
    const qxj::EscapeCode *row = LinearByName(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->code, code) << name;
  }
}

TEST(HtmlEntityTable, IndexesAgreeWithALinearSearch) {
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    ASSERT_EQ(qxj::EscapeCodeForUnit(static_cast<uint16_t>(unit)), LinearByCode(unit)) << unit;
  }
  // Every name, and near misses around each: prefixes, one more unit, other case.
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const std::string name = escapecodes[i].name;
    EXPECT_EQ(IndexedByName(name), &escapecodes[i]) << name;
    for (size_t len = 1; len < name.size(); ++len) {
      EXPECT_EQ(IndexedByName(name.substr(0, len)), LinearByName(name.substr(0, len))) << name;
    }
    EXPECT_EQ(IndexedByName(name + "a"), LinearByName(name + "a")) << name;
    std::string flipped = name;
    flipped[0] = static_cast<char>(flipped[0] ^ 0x20);
    EXPECT_EQ(IndexedByName(flipped), LinearByName(flipped)) << name;
  }
  // Units outside ASCII, before or after a real name, match nothing.
  const uint16_t odd[] = {'l', 't', 0x00E9};
  EXPECT_EQ(qxj::EscapeCodeForName(odd, 3), nullptr);
  const uint16_t high[] = {0x0100 + 'l', 't'};
  EXPECT_EQ(qxj::EscapeCodeForName(high, 2), nullptr);
  EXPECT_EQ(qxj::EscapeCodeForName(odd, 0), nullptr);
}

// --- The methods, through the reference host.

class HtmlEntitiesTest : public qxjtest::PluginTest {
 protected:
  StringFn *encode_ = Method<StringFn>(kEncodeDecl);
  StringFn *decode_ = Method<StringFn>(kDecodeDecl);
  BoolFn *ready_ = Method<BoolFn>(kReadyDecl);
};

TEST_F(HtmlEntitiesTest, EncodesMarkupAndNonAsciiUnits) {
  struct Case {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"<a href='x'>Tom & Jerry</a>", "&lt;a href=&#39;x&#39;&gt;Tom &amp; Jerry&lt;/a&gt;"},
      {"\"quoted\"", "&quot;quoted&quot;"},
      {"\xC3\xA9", "&eacute;"},                 // é
      {"\xE2\x82\xAC", "&euro;"},               // €
      {"\xC4\x81", "&#257;"},                   // ā, no name
      {"\xF0\x9F\x98\x80", "&#55357;&#56832;"},  // U+1F600: one reference per surrogate
      {"\xCF\x91", "&thetasym;"},               // the longest name
      {"\xCE\xA9\xCE\xA2", "&Omega;&#930;"},    // U+03A2 lies in a gap of the Greek rows
      {"\xC2\xA0\xC2\x80", "&nbsp;&#128;"},     // U+0080 is a plain number
      {"\xEF\xBF\xBF", "&#65535;"},             // five digits
      {"a\xEF\xBB\xBF", "a&#65279;"},           // a mark after the start is kept
      {"\xEF\xBB\xBFx", "x"},                   // a leading mark is dropped
      {"\t line\r\n\x7F", "\t line\r\n\x7F"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.utf8);
    Result r = Call(encode_, s);
    EXPECT_EQ(r.bytes(), c.expected) << c.utf8;
    EXPECT_EQ(r.encoding(), kEncodingASCII) << c.utf8;
  }
}

TEST_F(HtmlEntitiesTest, EncoderChangesExactlyFiveAsciiCharacters) {
  std::u16string all;
  std::string expected;
  for (char16_t u = 0; u < 128; ++u) {
    all += u;
    switch (u) {
      case '"': expected += "&quot;"; break;
      case '&': expected += "&amp;"; break;
      case '\'': expected += "&#39;"; break;
      case '<': expected += "&lt;"; break;
      case '>': expected += "&gt;"; break;
      default: expected += static_cast<char>(u);
    }
  }
  Str s(UnitBytes(all), kEncodingUTF16);
  EXPECT_EQ(Call(encode_, s).bytes(), expected);
}

TEST_F(HtmlEntitiesTest, EveryTableRowEncodesToItsNameAndBack) {
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const qxj::EscapeCode &row = escapecodes[i];
    const std::u16string unit(1, static_cast<char16_t>(row.code));
    const std::string reference = std::string("&") + row.name + ";";
    Str plain(UnitBytes(unit), kEncodingUTF16);
    EXPECT_EQ(Call(encode_, plain).bytes(), row.code == '\'' ? "&#39;" : reference) << row.name;
    Str encoded = Str::Text(reference);
    Result decoded = Call(decode_, encoded);
    EXPECT_EQ(decoded.bytes(), Utf8Of(unit)) << row.name;
    EXPECT_EQ(decoded.encoding(), kEncodingUTF8) << row.name;
  }
}

TEST_F(HtmlEntitiesTest, EncoderReadsTextInAnyEncoding) {
  struct Case {
    std::string bytes;
    uint32_t encoding;
    std::string expected;
  } cases[] = {
      {"\x80<", kEncodingWindowsLatin1, "&euro;&lt;"},
      {"\xE9", kEncodingLatin1, "&eacute;"},
      {"a<b", kEncodingRawBytes, "a&lt;b"},
      {UnitBytes(u"\u00E9<"), kEncodingUTF16, "&eacute;&lt;"},
      // Marks: the view drops FEFF then FFFE; the encoder drops one more of either.
      {UnitBytes(u"\uFFFE\uFEFFA"), kEncodingUTF16, "A"},
      {UnitBytes(u"\uFEFF\uFEFFA"), kEncodingUTF16, "A"},
      {UnitBytes(u"\uFEFF\uFEFF\uFEFFA"), kEncodingUTF16, "&#65279;A"},
  };
  for (const Case &c : cases) {
    Str s(c.bytes, c.encoding);
    EXPECT_EQ(Call(encode_, s).bytes(), c.expected) << qxjtest::ToHex(c.bytes);
  }
}

TEST_F(HtmlEntitiesTest, CodecsGiveNilForNoText) {
  Str nil;
  Str empty = Str::Text("");
  Str mark_only = Str::Text("\xEF\xBB\xBF");
  Str two_marks(UnitBytes(u"\uFFFE\uFFFE"), kEncodingUTF16);  // the encoder drops the second
  for (StringFn *fn : {encode_, decode_}) {
    EXPECT_TRUE(Call(fn, nil).nil());
    EXPECT_TRUE(Call(fn, empty).nil());
    EXPECT_TRUE(Call(fn, mark_only).nil());
  }
  EXPECT_TRUE(Call(encode_, two_marks).nil());
  EXPECT_FALSE(Call(decode_, two_marks).nil());
}

TEST_F(HtmlEntitiesTest, DecodesReferences) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"&lt;b&gt;", "<b>"},
      {"&amp;lt;", "&lt;"},  // one pass only
      {"&#39;&apos;", "''"},
      {"&#65;&#x41;&#x0041;&#00065;", "AAAA"},
      {"&#x4a;&#x4A;", "JJ"},
      {"&#65abc;", "A"},  // the rest of the body goes with the number
      {"&#1;", "\x01"},
      {"&#65535;", "\xEF\xBF\xBF"},
      {"&#55357;&#56832;", "\xF0\x9F\x98\x80"},
      {"&sup;&sup2;", "\xE2\x8A\x83\xC2\xB2"},
      {"&sigma;&sigmaf;", "\xCF\x83\xCF\x82"},
      {"&thetasym;&epsilon;", "\xCF\x91\xCE\xB5"},
      {"&Alpha;&alpha;", "\xCE\x91\xCE\xB1"},
      {"&&amp;", "&&"},
      {"&amp;&", "&&"},
      // Unterminated at the very end: at most eight units may follow the '&'.
      {"x &amp", "x &"},
      {"x &#65 y", "x A"},
      {"&thetasym", "\xCF\x91"},
      {"&#x41", "A"},
      // Text around and inside references, including non-ASCII.
      {"\xC3\xA9&eacute;\xE2\x82\xAC", "\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case &c : cases) {
    Str s = Str::Text(c.text);
    Result r = Call(decode_, s);
    EXPECT_EQ(r.bytes(), c.expected) << c.text;
    EXPECT_EQ(r.encoding(), kEncodingUTF8) << c.text;
  }
}

TEST_F(HtmlEntitiesTest, DecoderCopiesWhatIsNoReference) {
  const std::string unchanged[] = {
      "&#X41;", "&#0;", "&#-65;", "&#6-5;", "&#x;", "&#;", "&#", "&;",
      "&#1234567;", "&#x1F600;", "&#000065;", "&#x00041;",  // numeric bodies of over six units
      "&#65536;", "&#99999;",  // five digits beyond one UTF-16 unit
      "&AMP;", "&Lt;", "&bogus;", "AT&T", "a & b", "end&", "&",
      "&thetasymx", "x&thetasymx;", "&ampxxxxxx;",  // no ';' within nine units
      "&\xC3\xA9;", "&amp ;", "& amp;",
  };
  for (const std::string &text : unchanged) {
    Str s = Str::Text(text);
    EXPECT_EQ(Call(decode_, s).bytes(), text) << text;
  }
}

TEST_F(HtmlEntitiesTest, DecoderReadsTextInAnyEncoding) {
  Str utf16(UnitBytes(u"&lt;\u00E9&eacute;"), kEncodingUTF16);
  EXPECT_EQ(Call(decode_, utf16).bytes(), "<\xC3\xA9\xC3\xA9");
  Str raw = Str::Raw("&quot;x&quot;");
  EXPECT_EQ(Call(decode_, raw).bytes(), "\"x\"");
  Str latin1("\xE9&amp;", kEncodingLatin1);
  EXPECT_EQ(Call(decode_, latin1).bytes(), "\xC3\xA9&");
}

TEST_F(HtmlEntitiesTest, LongOutputsGrowTheBuffer) {
  // Ten bytes per unit, well past the starting room of two bytes per unit.
  const int count = 1 << 20;
  Str wide(UnitBytes(std::u16string(count, u'\u03D1')), kEncodingUTF16);
  Result encoded = Call(encode_, wide);
  std::string expected;
  for (int i = 0; i < count; ++i) expected += "&thetasym;";
  EXPECT_TRUE(encoded.bytes() == expected) << encoded.bytes().size();

  std::string references;
  for (int i = 0; i < count; ++i) references += "&amp;";
  Str text = Str::Text(references);
  EXPECT_TRUE(Call(decode_, text).bytes() == std::string(count, '&'));
}

TEST_F(HtmlEntitiesTest, RoundTripsGeneratedText) {
  std::mt19937 rng(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    std::u16string units;
    const int length = pick(1, 120);
    while (static_cast<int>(units.size()) < length) {
      switch (pick(0, 5)) {
        case 0: units += static_cast<char16_t>(pick(0x20, 0x7E)); break;
        case 1: units += static_cast<char16_t>(pick(1, 0x1F)); break;
        case 2: units += static_cast<char16_t>(u"\"&'<>;#"[pick(0, 6)]); break;
        case 3: units += static_cast<char16_t>(escapecodes[pick(0, kEscapeCodeCount - 1)].code); break;
        case 4: {
          int u = pick(0x80, 0xFFFF);
          if (u >= 0xD800 && u <= 0xDFFF) u -= 0x800;  // no lone surrogates
          units += static_cast<char16_t>(u);
          break;
        }
        default: {
          const int cp = pick(0x10000, 0x10FFFF) - 0x10000;
          units += static_cast<char16_t>(0xD800 + (cp >> 10));
          units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
      }
    }
    if (units[0] == 0xFEFF || units[0] == 0xFFFE) units[0] = u'x';
    Str original(UnitBytes(units), kEncodingUTF16);
    Result encoded = Call(encode_, original);
    ASSERT_FALSE(encoded.nil()) << round;
    EXPECT_TRUE(SafeForHtml(encoded.bytes())) << encoded.bytes();
    Result decoded = Call(decode_, encoded.get());
    EXPECT_EQ(decoded.bytes(), Utf8Of(units)) << encoded.bytes();
  }
}

// The table's names, for the models, which take the names as given.
const qxjmodel::EntityNames &TableNames() {
  static const qxjmodel::EntityNames names = [] {
    qxjmodel::EntityNames n;
    for (int i = 0; i < kEscapeCodeCount; ++i) {
      const char *name = escapecodes[i].name;
      n[std::u16string(name, name + std::strlen(name))] =
          static_cast<uint16_t>(escapecodes[i].code);
    }
    return n;
  }();
  return names;
}

// Generated texts of every class of unit, in runs that cross the eight-unit blocks the
// codecs read, long enough that the encoder's buffer grows many times.
TEST_F(HtmlEntitiesTest, GeneratedTextMatchesUnitByUnitModels) {
  std::mt19937 rng(3101);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char16_t *const fragments[] = {
      u"&amp;", u"&lt", u"&#65;", u"&#x4a;", u"&#65abc;", u"&thetasym;", u"&thetasymx;",
      u"&;", u"&#-1;", u"&#99999;", u"&Alpha", u"&&", u"& ", u"&#x;", u"&eacute;", u";"};
  for (int round = 0; round < 400; ++round) {
    std::u16string units;
    const int length = round < 350 ? pick(1, 40) : pick(3000, 9000);
    while (static_cast<int>(units.size()) < length) {
      switch (pick(0, 6)) {
        case 0: units.append(pick(1, 20), static_cast<char16_t>(pick(0x20, 0x7E))); break;
        case 1: units += static_cast<char16_t>(u"\"&'<>"[pick(0, 4)]); break;
        case 2: units += static_cast<char16_t>(escapecodes[pick(0, kEscapeCodeCount - 1)].code); break;
        case 3: {
          int u = pick(0x80, 0xFFFF);
          if (u >= 0xD800 && u <= 0xDFFF) u -= 0x800;  // pairs only, so UTF-8 holds them
          units += static_cast<char16_t>(u);
          break;
        }
        case 4: units += fragments[pick(0, static_cast<int>(std::size(fragments)) - 1)]; break;
        case 5: units += u"\U0001F600"; break;
        default: units += static_cast<char16_t>(pick(0, 0x7F));
      }
    }
    // The text view drops leading byte-order marks before the codecs see the text.
    if (units[0] == 0xFEFF || units[0] == 0xFFFE) units[0] = u'x';
    Str s(UnitBytes(units), kEncodingUTF16);
    const std::string encoded = qxjmodel::EncodeHtml(units, TableNames());
    Result r = Call(encode_, s);
    if (encoded.empty()) {
      EXPECT_TRUE(r.nil());
    } else {
      EXPECT_TRUE(r.bytes() == encoded) << round;
    }
    const std::u16string decoded = qxjmodel::DecodeHtml(units, TableNames(), nullptr);
    Result d = Call(decode_, s);
    std::string utf16;
    if (!d.nil()) {
      ASSERT_TRUE(qxjhost::Convert(d.bytes(), kEncodingUTF8, kEncodingUTF16, &utf16));
    }
    EXPECT_TRUE(utf16 == UnitBytes(decoded)) << round;
  }
}

// UTF-8 text is decoded from its bytes, UTF-16 text from its units: the two must agree
// with each other and with the model on every text, above all where a reference's
// window holds characters beyond ASCII (its limits count units, not bytes), where it
// is cut short by the end of the text, and around the word-at-a-time reads. UTF-16
// text reaches the units' own reading where the fast paths are off; a unit beyond
// ASCII whose low byte is ';', '#', '-', 'x', a digit or a letter must count as none
// of them there.
TEST_F(HtmlEntitiesTest, DecoderGivesTheSameForUTF8AndUTF16Text) {
  std::unique_ptr<qxjhost::Plugin> units_way = qxjtest::LoadPluginWithFastPathsOff();
  ASSERT_NE(units_way, nullptr);
  StringFn *const decode_units = units_way->Get<StringFn>(kDecodeDecl);
  auto same = [&](const std::string &utf8) {
    std::string units;
    ASSERT_TRUE(qxjhost::Convert(utf8, kEncodingUTF8, kEncodingUTF16, &units));
    Str a = Str::Text(utf8);
    Str b(units, kEncodingUTF16);
    const Result from_bytes = Call(decode_, a), from_units = Call(decode_, b);
    EXPECT_EQ(from_bytes.nil(), from_units.nil()) << qxjtest::ToHex(utf8);
    EXPECT_EQ(from_bytes.bytes(), from_units.bytes()) << qxjtest::ToHex(utf8);
    EXPECT_EQ(from_bytes.encoding(), from_units.encoding()) << qxjtest::ToHex(utf8);
    // And both are what the unit-by-unit model makes of the text.
    std::u16string text(units.size() / 2, u'\0');
    std::memcpy(text.data(), units.data(), units.size());
    EXPECT_EQ(from_units.bytes(), Utf8Of(qxjmodel::DecodeHtml(text, TableNames(), nullptr)))
        << qxjtest::ToHex(utf8);
    EXPECT_EQ(Call(decode_units, b).bytes(), from_units.bytes()) << qxjtest::ToHex(utf8);
  };
  const std::string cases[] = {
      "&#65\xC3\xA9;", "&#x41\xF0\x9F\x98\x80;x", "&amp\xC3\xA9", "&\xC3\xA9", "x&#65\xE2\x82\xAC",
      "&\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC;", "&#\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80;",
      "&1234567\xC3\xA9", "&12345678\xC3\xA9", "&1234567\xF0\x9F\x98\x80", "&#6\xC3\xA9\xC3\xA9\xC3\xA9;",
      "&#65;\xC3\xA9&lt;", "\xC3\xA9&", "&\x7F;", std::string("&#65\0;", 6), "&thetasym\xC3\xA9",
      // U+013B, U+0123, U+0131, U+012D, U+0178 and U+016C end in ';', '#', '1', '-', 'x', 'l'.
      "&lt\xC4\xBB x;", "&#65\xC4\xBB;", "&\xC4\xA3" "65;", "&#\xC4\xB1;", "&#6\xC4\xAD" "5;",
      "&#\xC5\xB8" "41;", "&\xC5\xAC" "t;", "&amp\xC4\xBB", "&#x4\xC4\xB1;",
  };
  // Each also with text after it, for the reads that take sixteen bytes at once.
  const std::string tail(20, 'q');
  for (const std::string &c : cases) {
    same(c);
    same(c + tail);
  }
  const char *const pieces[] = {"&", "#", "x", "6", "5", "0", "A", "f", ";", "-", " ", "amp",
                                "lt", "eacute", "thetasym", "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "&#x41", "&#233", "&amp;", "&sup2"};
  std::mt19937 rng(1225);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; ++k) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
    same(text);
    same(text + tail);
  }
}

TEST_F(HtmlEntitiesTest, ReadinessTest) {
  struct Case {
    std::string bytes;
    uint32_t encoding;
    unsigned char expected;
  } cases[] = {
      {"Tom and Jerry", kEncodingASCII, 1},
      {"Tom and Jerry", kEncodingUTF8, 1},
      {"Tom and Jerry", kEncodingMacRoman, 1},
      {"Tom and Jerry", kEncodingWindowsLatin1, 1},
      {"", kEncodingUTF8, 1},
      {"\t\r\n\x01\x7F;#", kEncodingASCII, 1},
      {"Tom & Jerry", kEncodingASCII, 0},
      {"\"", kEncodingUTF8, 0},
      {"'", kEncodingUTF8, 0},
      {"<", kEncodingUTF8, 0},
      {">", kEncodingUTF8, 0},
      {std::string("a\0", 2), kEncodingUTF8, 0},
      {"\x80", kEncodingWindowsLatin1, 0},
      {"caf\xC3\xA9", kEncodingUTF8, 0},
      {"caf\xE9", kEncodingWindowsLatin1, 0},
      {"caf\x8E", kEncodingMacRoman, 0},
      {"abc", kEncodingLatin1, 0},  // encodings outside the four are refused unread
      {std::string("a\0b\0", 4), kEncodingUTF16, 0},
      {std::string("a\0\0\0", 4), kEncodingUTF32, 0},
      {"abc", kEncodingRawBytes, 0},
  };
  for (const Case &c : cases) {
    Str s(c.bytes, c.encoding);
    EXPECT_EQ(Call(ready_, s.get()), c.expected) << qxjtest::ToHex(c.bytes) << " " << c.encoding;
  }
  EXPECT_EQ(Call(ready_, Str().get()), 1);
}

// Each refused byte at every position of texts longer than the 16-byte blocks the
// test reads, and texts of every length up to them that pass.
TEST_F(HtmlEntitiesTest, ReadinessTestFindsARefusedByteAnywhere) {
  for (size_t length = 1; length <= 40; ++length) {
    const std::string clean(length, 'a');
    EXPECT_EQ(Call(ready_, Str(clean, kEncodingUTF8).get()), 1) << length;
    for (char bad : {'\0', '"', '&', '\'', '<', '>', '\x80', '\xFF'}) {
      for (size_t at = 0; at < length; ++at) {
        std::string text = clean;
        text[at] = bad;
        EXPECT_EQ(Call(ready_, Str(text, kEncodingUTF8).get()), 0)
            << length << " " << at << " " << static_cast<int>(bad);
      }
    }
  }
}

TEST_F(HtmlEntitiesTest, ReadinessTestWithoutEncodingsLooksAtBytesOnly) {
  qxjhost::config().hidden.insert("REALGetStringEncoding");
  auto plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  BoolFn *ready = plugin->Get<BoolFn>(kReadyDecl);
  ASSERT_NE(ready, nullptr);
  Str raw = Str::Raw("abc");
  Str latin1("abc", kEncodingLatin1);
  Str utf16(std::string("a\0", 2), kEncodingUTF16);
  Str amp = Str::Raw("a&b");
  EXPECT_EQ(Call(ready, raw.get()), 1);
  EXPECT_EQ(Call(ready, latin1.get()), 1);
  EXPECT_EQ(Call(ready, utf16.get()), 0);
  EXPECT_EQ(Call(ready, amp.get()), 0);
}

TEST_F(HtmlEntitiesTest, OlderHostsGiveTheSameResults) {
  for (double version : {0.0, 2012.5}) {
    qxjhost::Reset();
    qxjhost::config().version = version;
    auto plugin = qxjtest::LoadPlugin();
    ASSERT_NE(plugin, nullptr);
    StringFn *encode = plugin->Get<StringFn>(kEncodeDecl);
    StringFn *decode = plugin->Get<StringFn>(kDecodeDecl);
    BoolFn *ready = plugin->Get<BoolFn>(kReadyDecl);
    Str text = Str::Text("<\xC3\xA9 \xF0\x9F\x98\x80>");
    EXPECT_EQ(Call(encode, text).bytes(), "&lt;&eacute; &#55357;&#56832;&gt;") << version;
    Str refs = Str::Text("&lt;&eacute;&#x41");
    EXPECT_EQ(Call(decode, refs).bytes(), "<\xC3\xA9" "A") << version;
    Str plain = Str::Text("plain");
    Str amp = Str::Text("a&b");
    EXPECT_EQ(Call(ready, plain.get()), 1) << version;
    EXPECT_EQ(Call(ready, amp.get()), 0) << version;
  }
}

TEST_F(HtmlEntitiesTest, HostFailuresGiveNil) {
  Str text = Str::Text("a<b");
  Str refs = Str::Text("&lt;");
  qxjhost::config().fail_build_string = true;
  EXPECT_TRUE(Call(encode_, text).nil());
  EXPECT_TRUE(Call(decode_, refs).nil());
}

std::string Utf8OfCode(uint32_t c) {
  std::u16string units;
  if (c < 0x10000) {
    units += static_cast<char16_t>(c);
  } else {
    units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  return Utf8Of(units);
}

std::string Repeat(const std::string &piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The encoder reads valid UTF-8 from its bytes and any other text as UTF-16 units:
// the same text given both ways must give the same result. The repeated characters
// (ten, six, eight and sixteen bytes of output for two, one, three and four bytes of
// input) run from just below to just past the length at which their output first
// outgrows the starting buffer, and the mixed texts are long enough to make it grow
// many times, with stretches ending at every kind of character.
TEST_F(HtmlEntitiesTest, Utf8InputEncodesAsItsUnitsDo) {
  std::vector<std::string> texts;
  std::string ascii;
  for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
  texts.push_back(ascii.substr(1) + ascii);
  std::string rows;
  for (int i = 0; i < kEscapeCodeCount; ++i) rows += Utf8OfCode(escapecodes[i].code) + "x";
  texts.push_back(rows);
  std::string edges;
  for (uint32_t c : {0x80u, 0x7FFu, 0x800u, 0xFEFFu, 0xFFFEu, 0xD7FFu, 0xE000u, 0x2666u,
                     0x2667u, 0x270Fu, 0x2710u, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu})
    edges += Utf8OfCode(c);
  texts.push_back(edges);
  const struct {
    std::string piece;
    int from, to;
  } repeats[] = {{"\xCF\x91", 500, 530},           // U+03D1, "&thetasym;"
                 {"\"", 1010, 1040},               // "&quot;"
                 {"\xE6\xBC\xA2", 670, 695},       // U+6F22, "&#28450;"
                 {"\xF0\x9F\x98\x80", 330, 350}};  // U+1F600, two references
  for (const auto &r : repeats) {
    for (int count = r.from; count <= r.to; ++count) texts.push_back(Repeat(r.piece, count));
  }
  std::mt19937 rng(1125);
  const std::string pool[] = {"a", " ", "&", "\"", "'", "<>", "\xC3\xA9", "\xCF\x91", "\xC4\x81",
                              "\xE2\x82\xAC", "\xE6\xBC\xA2", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80",
                              "\xF4\x8F\xBF\xBF", "word ", std::string(1, '\0')};
  for (int round = 0; round < 120; ++round) {
    const size_t length = round < 60 ? rng() % 64 + 1 : rng() % 30000 + 1;
    std::string text;
    while (text.size() < length) text += pool[rng() % std::size(pool)];
    texts.push_back(text);
  }
  for (const std::string &text : texts) {
    Str utf8 = Str::Text(text);
    Str utf16 = Str::Text(text, kEncodingUTF16);
    Result from_bytes = Call(encode_, utf8);
    Result from_units = Call(encode_, utf16);
    ASSERT_FALSE(from_units.nil()) << qxjtest::ToHex(text.substr(0, 32));
    EXPECT_EQ(from_bytes.nil(), from_units.nil());
    EXPECT_EQ(from_bytes.encoding(), from_units.encoding());
    EXPECT_TRUE(from_bytes.bytes() == from_units.bytes())
        << text.size() << " bytes from " << qxjtest::ToHex(text.substr(0, 32));
  }
}

#if !defined(_WIN32)
// UTF-8 text too long for the starting buffer is refused, as it is when read as units,
// before anything is allocated: 1,073,739,776 units would need 2 GiB and more.
TEST_F(HtmlEntitiesTest, Utf8TextTooLongForTheBufferGivesNil) {
  REALstring s = qxjhost::NewReservedString((0x7FFFFFFF - 4096) / 2 + 1, kEncodingUTF8);
  if (s == nullptr) GTEST_SKIP() << "no room for a reserved string here";
  EXPECT_TRUE(Call(encode_, s).nil());
  qxjhost::Release(s);
}
#endif

}  // namespace
