// Every method that reads a text or bytes, called with an argument at the top of the
// lengths it accepts and a few bytes past it: from 2^31 - 64 up to 2^31 - 1, and each
// documented limit and the byte after it. The arguments are reserved mappings that read
// as zeros and take no memory; where it matters, their first or last bytes hold what
// makes a method work to the very end (an escape cut short by the end, a tag that is
// never closed). Each call must return, with nil or with the length its rule gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "tests/support/invoke.h"
#include "tests/support/plugin_test.h"

// Not on Windows, for the reason limits_test.cc gives.
#if !defined(_WIN32)

namespace {

using qxjtest::Signature;
using qxjtest::Type;
using qxjtest::Value;

// The lengths near the top: the last one at which a step of 64 from 0 stays in range,
// the first at which it does not, one inside the band where steps of 16 and 32 pass
// it, and the largest result and argument lengths.
constexpr int32_t kTop64 = 0x7FFFFFC0;    // 2,147,483,584
constexpr int32_t kPast64 = 0x7FFFFFC1;   // 2,147,483,585
constexpr int32_t kPast16 = 0x7FFFFFD8;   // 2,147,483,608
constexpr int32_t kLargestResult = 0x7FFFFFFE;
constexpr int32_t kLargest = 0x7FFFFFFF;

// Documented limits.
constexpr int32_t kBitwiseLimit = 2147483642;  // first argument of the bitwise forms
constexpr int32_t kRewriteLimit = 2147483637;  // tag removal, SQL rewriting, joined total
constexpr int32_t kBlockLimit = 2147482623;    // quoted-printable, single-byte decoders' input
constexpr int32_t kDecodeLimit = 1073741807;   // single-byte decoders: their UTF-16 buffer
constexpr int32_t kHexLimit = 1073741823;      // hex encoding, single-byte encoders (units)
constexpr int32_t kURLLimit = 715827879;
constexpr int32_t kHTMLLimit = 1073739775;     // HTML codec (units)
constexpr int32_t kWideUnitsLimit = 536870907;  // similarity metrics (UTF-16 units)

enum class Expect { kNil, kLength, kValue, kBelow, kAny };

struct Case {
  const char *declaration;
  int huge;          // the parameter that gets the reserved argument
  int32_t length;    // its length in bytes
  Expect expect;
  int64_t length_or_value = 0;  // the result's length, or the number (booleans 0/1),
                                // or what a double result stays below
  std::string_view head = {};   // the argument's first and last bytes
  std::string_view tail = {};
  uint32_t label = kEncodingUTF8;
  std::string_view other = "ab";  // every other string parameter
  int32_t integer = 2;            // every integer parameter
};

constexpr Expect kNil = Expect::kNil, kLength = Expect::kLength, kValue = Expect::kValue,
                 kBelow = Expect::kBelow, kAny = Expect::kAny;

// The declarations, shortened to their names and first parameters to keep the table
// readable; matched against the registered ones by prefix.
const Case kCases[] = {
    // Decoders whose output is never longer than their input. A final escape cut short
    // by the end steps the decoder past the last byte. At 2^31 - 1 bytes a result that
    // keeps every byte is one too long for a string (a memory block may hold it), and
    // "%4" at the end makes it one shorter.
    {"_yDecodeMemoryQXJ(", 0, kLargest, kLength, kLargest, {}, "="},
    {"_yDecodeStringQXJ(", 0, kLargest, kNil, 0, {}, "="},
    {"DecodingFromMySQLQXJ(", 0, kLargest, kNil, 0, {}, "\\"},
    {"DecodingFromURLQXJ(s as string)", 0, kLargest, kNil, 0, {}, "%"},
    {"DecodingFromURLQXJ(s as string, ", 0, kLargest, kLength, kLargestResult, {}, "%4"},
    {"DecodingFromHexQXJ(", 0, kLargest, kLength, kLargest / 2},
    {"DecodingFromQuotedPrintableQXJ(", 0, kBlockLimit + 1, kNil},
    {"DecodingFromQuotedPrintableQXJ(", 0, kLargest, kNil},
    // The single-byte decoders hold one UTF-16 unit a byte before the result is built,
    // so from about 2^30 bytes on their buffer passes its limit: even the input limit
    // itself gives nil. The last length their buffer holds gives its whole text.
    {"DecodingFromISO8859QXJ(", 0, kDecodeLimit, kLength, kDecodeLimit},
    {"DecodingFromCP1252QXJ(", 0, kDecodeLimit + 1, kNil},
    {"DecodingFromISO8859QXJ(", 0, kDecodeLimit + 1, kNil},
    {"DecodingFromISO8859QXJ(", 0, kBlockLimit, kNil},
    {"DecodingFromISO8859QXJ(", 0, kBlockLimit + 1, kNil},
    {"DecodingFromCP1252QXJ(", 0, kBlockLimit + 1, kNil},
    {"DecodingFromCP1252QXJ(", 0, kLargest, kNil},

    // Encoders whose output outgrows the input: refused from their limit on.
    {"EncodingToHexQXJ(", 0, kHexLimit + 1, kNil},
    {"EncodingToHexQXJ(", 0, kLargest, kNil},
    {"EncodingToURLQXJ(s as string)", 0, kURLLimit + 1, kNil},
    {"EncodingToURLQXJ(s as string, ", 0, kLargest, kNil},
    {"EncodingToQuotedPrintableQXJ(s as string)", 0, kBlockLimit + 1, kNil},
    {"EncodingToQuotedPrintableQXJ(s as string, ", 0, kLargest, kNil, 0, {}, {}, kEncodingUTF8,
     "ab", 76},
    // More units than the HTML encoder takes (its limit for UTF-8 text has its own test).
    {"EncodingToHTMLQXJ(", 0, kPast64, kNil, 0, {}, {}, kEncodingUTF16},
    // The HTML codecs' own limit in units: the encoder keeps every NUL unit as a byte.
    {"EncodingToHTMLQXJ(", 0, 2 * kHTMLLimit, kLength, kHTMLLimit, {}, {}, kEncodingUTF16},
    {"EncodingToHTMLQXJ(", 0, 2 * (kHTMLLimit + 1), kNil, 0, {}, {}, kEncodingUTF16},
    {"DecodingFromHTMLQXJ(", 0, 2 * (kHTMLLimit + 1), kNil, 0, {}, {}, kEncodingUTF16},
    {"EncodingToISO8859QXJ(", 0, kHexLimit + 1, kNil},
    {"EncodingToCP1252QXJ(", 0, kHexLimit + 1, kNil},
    {"DecodingFromHTMLQXJ(", 0, kPast64, kNil, 0, {}, {}, kEncodingUTF16},
    {"HexstringQXJ(", 0, kHexLimit + 1, kNil},
    {"HexstringQXJ(", 3, kPast64, kNil, 0, {}, {}, kEncodingASCII},
    {"HexstringQXJ(", 4, kLargest, kNil, 0, {}, {}, kEncodingASCII},
    {"HexstringQXJ(", 6, kLargest, kLength, 10},

    // Tag removal and SQL rewriting, whose 64-byte blocks once stepped past the 32-bit
    // range from 2,147,483,585 bytes on. A "<" never closed drops the whole text after
    // the full pass, which keeps the result small; SQL rewriting copies what it keeps,
    // and one word at the start is replaced.
    {"RemoveHTMLTagsQXJ(", 0, kPast64, kNil, 0, "<"},
    {"RemoveHTMLTagsQXJ(", 0, kRewriteLimit + 1, kNil},
    {"RemoveHTMLTagsWithQXJ(", 0, kRewriteLimit, kNil, 0, "<", {}, kEncodingUTF8, {}},
    {"RemoveHTMLTagsWithQXJ(", 1, kPast64, kLength, 2, {}, {}, kEncodingUTF8, "a<b>c"},
    {"SQLReplaceBooleanQXJ(", 0, kPast64, kLength, kPast64 - 3, "true "},
    {"SQLReplaceBooleanQXJ(", 0, kRewriteLimit + 1, kNil},

    // Byte tools.
    {"StringANDQXJ(", 0, kBitwiseLimit + 1, kNil},
    {"StringANDQXJ(", 1, kLargest, kLength, 2},
    {"StringORQXJ(", 0, kLargest, kNil},
    {"StringORQXJ(", 1, kTop64, kLength, 2},
    {"StringXORQXJ(", 0, kBitwiseLimit + 1, kNil},
    {"StringXORQXJ(", 1, kLargest, kLength, 2},
    {"StringXOR2QXJ(", 0, kLargest, kNil},
    {"StringXOR2QXJ(", 1, kPast16, kLength, 2},
    {"ReplaceNonPrintableCharactersQXJ(", 0, kLargest, kNil},
    {"ConcatBinaryStringsQXJ(a as string, b as string) ", 1, kRewriteLimit - 1, kNil},
    {"ConcatBinaryStringsQXJ(a as string, b as string, c as string) ", 2, kLargest, kNil},
    {"ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string) ", 3, kPast64,
     kNil, 0, {}, {}, kEncodingUTF8, "0123456789abcdef0123"},
    {"ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string) ", 4,
     kLargestResult, kNil},
    {"ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, f",
     5, kLargestResult, kNil},

    // Tests and counts: the whole text is read for the answer.
    {"CountOccurancesQXJ(", 0, kLargest, kValue, kLargest, {}, {}, kEncodingRawBytes,
     std::string_view("\0", 1)},
    {"CountOccurancesQXJ(", 1, kLargest, kValue, 0},
    {"IsASCIIStringQXJ(s as string)", 0, kLargest, kValue, 1},
    {"IsASCIIStringQXJ(s as string, ", 0, kPast16, kValue, 0, {}, {}, kEncodingUTF8, "ab", 1},
    {"StringIsHTMLreadyQXJ(", 0, kLargest, kValue, 0},
    {"DetectUnicodeMarkersQXJ(", 0, kLargest, kValue, 1, "\xEF\xBB\xBF"},
    {"StrCompBytesQXJ(", 0, kLargest, kValue, -1},
    {"StrCompBytesQXJ(", 1, kPast64, kValue, 1},
    {"StrCompCharactersQXJ(", 0, kLargest, kValue, -1},
    {"StrCompCharactersQXJ(", 1, kLargestResult, kAny},

    // Texts read as UTF-16 units. Labelled UTF-16, they are handed over as they are
    // stored; the UTF-8 ones need the host's conversion, whose result is too long for a
    // string. Either way the method gives its result or its fallback.
    {"JaroWinklerDistanceQXJ(", 0, kPast64, kAny, 0, {}, {}, kEncodingUTF16},
    {"JaroWinklerDistanceQXJ(", 1, kLargestResult, kAny, 0, {}, {}, kEncodingUTF16},
    // Past 536,870,907 units a text's 32-bit view cannot be had, and the text reads as
    // empty: the "a" it starts with no longer matches the other's.
    {"JaroWinklerDistanceQXJ(", 0, 2 * kWideUnitsLimit, kBelow, 1, "a", {}, kEncodingUTF16},
    {"JaroWinklerDistanceQXJ(", 0, 2 * kWideUnitsLimit + 2, kValue, 1, "a", {},
     kEncodingUTF16},
    {"LevenshteinDistanceQXJ(", 1, kLargest, kAny, 0, {}, {}, kEncodingUTF16},
    {"UnicodeStringQXJ(", 0, kLargestResult, kAny},
    {"NativeStringQXJ(", 0, kLargest, kAny},
};

// A reserved argument, kept for the next case that asks for the same one: the pages a
// call reads stay mapped, and reading them again is cheaper.
class Arguments {
 public:
  ~Arguments() { Drop(); }
  bool Get(const Case &c, bool block, Value *v) {
    const std::string key = std::to_string(c.length) + (block ? "m" : "s") +
                            std::to_string(c.label) + "|" + std::string(c.head) + "|" +
                            std::string(c.tail);
    if (key != key_) {
      Drop();
      if (block) m_ = qxjhost::NewReservedMemoryBlock(c.length, c.head, c.tail);
      else s_ = qxjhost::NewReservedString(c.length, c.label, c.head, c.tail);
      if (s_ == nullptr && m_ == nullptr) return false;
      key_ = key;
    }
    v->s = s_;
    v->m = m_;
    return true;
  }

 private:
  void Drop() {
    qxjhost::Release(s_);
    qxjhost::ReleaseBlock(m_);
    s_ = nullptr;
    m_ = nullptr;
    key_.clear();
  }
  std::string key_;
  REALstring s_ = nullptr;
  REALmemoryBlock m_ = nullptr;
};

int64_t ResultLength(const Value &r) {
  return r.type == Type::kString ? qxjhost::Length(r.s) : qxjhost::BlockSize(r.m);
}

TEST(LimitsTest, EveryMethodAtTheTopOfTheLengthsItAccepts) {
  qxjhost::Reset();
  std::unique_ptr<qxjhost::Plugin> plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  std::set<std::string> covered;
  std::vector<std::string> unmapped;
  Arguments reserved;
  for (const Case &c : kCases) {
    const qxjhost::Method *method = nullptr;
    for (const qxjhost::Method &m : plugin->methods()) {
      if (m.declaration.rfind(c.declaration, 0) == 0) {
        ASSERT_EQ(method, nullptr) << "ambiguous: " << c.declaration;
        method = &m;
      }
    }
    ASSERT_NE(method, nullptr) << "not registered: " << c.declaration;
    SCOPED_TRACE(method->declaration + ", parameter " + std::to_string(c.huge) + ", " +
                 std::to_string(c.length) + " bytes");
    Signature sig;
    ASSERT_TRUE(qxjtest::ParseDeclaration(method->declaration, &sig));
    ASSERT_LT(c.huge, static_cast<int>(sig.params.size()));
    const bool block = sig.params[c.huge] == Type::kMemoryBlock;
    Value huge;
    if (!reserved.Get(c, block, &huge)) {
      unmapped.push_back(method->declaration + " at " + std::to_string(c.length));
      continue;
    }
    covered.insert(method->declaration);
    REALstring other = qxjhost::NewString(c.other, kEncodingUTF8);
    std::vector<Value> args;
    for (size_t k = 0; k < sig.params.size(); ++k) {
      Value v;
      v.type = sig.params[k];
      if (static_cast<int>(k) == c.huge) {
        v.s = huge.s;
        v.m = huge.m;
      } else if (v.type == Type::kString) {
        v.s = other;
      }
      v.i = c.integer;
      v.d = 1.0;
      args.push_back(v);
    }
    const qxjhost::Snapshot before = qxjhost::Take();
    Value r;
    ASSERT_TRUE(qxjtest::Invoke(method->function, sig, args, &r));
    qxjhost::TakeException();
    const bool has_result = (r.type == Type::kString && r.s != nullptr) ||
                            (r.type == Type::kMemoryBlock && r.m != nullptr);
    const int strings = has_result && r.type == Type::kString ? 1 : 0;
    const int blocks = has_result && r.type == Type::kMemoryBlock ? 1 : 0;
    EXPECT_EQ(qxjhost::Imbalance(before, qxjhost::Take(), strings, blocks), "");
    switch (c.expect) {
      case Expect::kNil:
        EXPECT_FALSE(has_result);
        break;
      case Expect::kLength:
        // A result may fail for memory (a 32-bit process has no room for two 2 GiB
        // blocks); one that comes must have the length the rule gives.
        if (has_result) {
          EXPECT_EQ(ResultLength(r), c.length_or_value);
        }
        break;
      case Expect::kValue:
        if (r.type == Type::kInteger) {
          EXPECT_EQ(r.i, c.length_or_value);
        } else if (r.type == Type::kDouble) {
          EXPECT_EQ(r.d, static_cast<double>(c.length_or_value));
        } else {
          EXPECT_EQ(r.b, c.length_or_value);
        }
        break;
      case Expect::kBelow:
        ASSERT_EQ(r.type, Type::kDouble);
        EXPECT_LT(r.d, static_cast<double>(c.length_or_value));
        break;
      case Expect::kAny:
        break;
    }
    qxjtest::ReleaseValue(r);
    qxjhost::Release(other);
  }
  // Every method that reads a text or bytes has a case.
  for (const qxjhost::Method &m : plugin->methods()) {
    Signature sig;
    ASSERT_TRUE(qxjtest::ParseDeclaration(m.declaration, &sig));
    bool reads = false;
    for (Type t : sig.params) reads |= t == Type::kString || t == Type::kMemoryBlock;
    if (reads && unmapped.empty()) {
      EXPECT_EQ(covered.count(m.declaration), 1u) << m.declaration;
    }
  }
  if (!unmapped.empty()) {
    std::string list;
    for (const std::string &u : unmapped) list += "\n  " + u;
    std::printf("no room for a reserved argument of this size, not called:%s\n", list.c_str());
  }
  qxjhost::Reset();
}

}  // namespace

#endif  // !_WIN32
