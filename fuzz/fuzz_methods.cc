// Every registered method, called with arguments chosen by the fuzzer on a host chosen
// by the fuzzer. Besides the sanitizers, each call is checked for its reference
// balance, the encoding label of its result, the range of its numeric result and,
// where a plain model of the method exists (tests/models/), its exact result; on request
// the same call is repeated on every other host variant and must give the same
// result, and under a failing host service only the balance is checked. Every call is
// also made on the same host's instance loaded with the fast paths off, which must
// give the same result: the plugin's own conversions are the host's.
//
// Input: method byte, flags byte (host variant, non-zero tails, repeat on all hosts,
// failing service), then the arguments in declaration order. A string argument is a
// header byte (label, raw or converted, nil) and a length byte, except the last, which
// takes the rest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/models/method_model.h"

using qxjfuzz::Fail;
using qxjtest::Type;
using qxjtest::Value;

namespace {

// The quoted-printable line length each plugin instance holds, as its calls set it.
std::map<const qxjfuzz::Variant *, int32_t> &LineLengths() {
  static auto *lengths = new std::map<const qxjfuzz::Variant *, int32_t>();
  return *lengths;
}

// Calls method `index`, first tracking what a quoted-printable encoding does to the
// instance's line length.
Value CallTracked(const qxjfuzz::Variant &v, size_t index, const std::vector<Value> &args,
                  qxjfuzz::Arena &arena, bool may_raise = false) {
  if (v.signatures[index].name == "EncodingToQuotedPrintableQXJ") {
    auto it = LineLengths().emplace(&v, 72).first;
    if (args.size() == 1) it->second = 72;
    else if (args[1].i >= 2) it->second = args[1].i;
    qxjmodel::SetQuotedPrintableLineLength(it->second);
  }
  return qxjfuzz::Call(v, index, args, arena, may_raise);
}

// The label a string result must carry, or 0 when the method returns no string or the
// label depends on more than the method.
uint32_t ExpectedLabel(const std::string &name, const std::vector<Value> &args, const Value &r) {
  if (name == "_yDecodeStringQXJ" || name == "StringANDQXJ" || name == "StringORQXJ" ||
      name == "StringXORQXJ" || name == "StringXOR2QXJ" || name == "DecodingFromMySQLQXJ" ||
      name == "DecodingFromURLQXJ" || name == "EncodingToISO8859QXJ" ||
      name == "EncodingToCP1252QXJ" || name == "DecodingFromHexQXJ" ||
      name == "ConcatBinaryStringsQXJ")
    return kEncodingRawBytes;
  if (name == "ScientificStrQXJ" || name == "StrQXJ" || name == "EncodingToHTMLQXJ" ||
      name == "EncodingToURLQXJ" || name == "EncodingToQuotedPrintableQXJ" ||
      name == "DecodingFromQuotedPrintableQXJ" || name == "HexstringQXJ" ||
      name == "EncodingToHexQXJ" || name == "ReplaceNonPrintableCharactersQXJ")
    return kEncodingASCII;
  if (name == "DecodingFromHTMLQXJ" || name == "DecodingFromISO8859QXJ" ||
      name == "DecodingFromCP1252QXJ" || name == "RemoveHTMLTagsQXJ" ||
      name == "RemoveHTMLTagsWithQXJ" || name == "SQLReplaceBooleanQXJ" ||
      name == "NativeStringQXJ")
    return kEncodingUTF8;
  if (name == "UnicodeStringQXJ") return kEncodingUTF16;
  if (name == "RandomBytesStringQXJ") return args[1].b != 0 ? kEncodingASCII : kEncodingRawBytes;
  if (name == "GetUnicodeMarkersQXJ") {
    const int32_t k = args[0].i;
    if (k == 1) return kEncodingUTF8;
    if (k >= 2 && k <= 4) return kEncodingUTF16;
    if (k >= 5 && k <= 7) return kEncodingUTF32;
    if (r.s != nullptr) Fail("GetUnicodeMarkersQXJ(%d) gave a string", k);
    return 0;
  }
  return 0;
}

// Methods whose text output is plain 7-bit ASCII whatever their input.
bool SevenBitOutput(const std::string &name, const std::vector<Value> &args) {
  if (name == "RandomBytesStringQXJ") return args[1].b != 0;
  return name == "ScientificStrQXJ" || name == "StrQXJ" || name == "EncodingToHTMLQXJ" ||
         name == "EncodingToURLQXJ" || name == "EncodingToQuotedPrintableQXJ" ||
         name == "EncodingToHexQXJ";
}

std::string Bytes(const Value &v) { return v.type == Type::kString ? qxjhost::Bytes(v.s) : ""; }

void CheckResult(const qxjfuzz::Variant &v, size_t index, const std::vector<Value> &args,
                 const Value &r) {
  const std::string &name = v.signatures[index].name;
  const char *decl = v.plugin->methods()[index].declaration.c_str();
  auto fail = [&](const char *what) {
    Fail("%s: \"%s\" on the %s\n  arguments: %s\n  result: %s", what, decl, v.name,
         qxjfuzz::DescribeArgs(args).c_str(), qxjtest::Describe(r).c_str());
  };
  switch (r.type) {
    case Type::kString: {
      if (r.s == nullptr) break;
      const uint32_t label = ExpectedLabel(name, args, r);
      if (label != 0 && qxjhost::Encoding(r.s) != label) fail("wrong result label");
      const std::string bytes = qxjhost::Bytes(r.s);
      // The host's own converter may hand back an empty string; the plugin never builds one.
      if (bytes.empty() && name != "UnicodeStringQXJ" && name != "NativeStringQXJ")
        fail("a string of zero bytes");
      if (SevenBitOutput(name, args))
        for (unsigned char c : bytes)
          if (c >= 0x80) fail("a byte above 0x7F in 7-bit output");
      if (name == "RandomBytesStringQXJ" && static_cast<int64_t>(bytes.size()) != args[0].i)
        fail("wrong length");
      break;
    }
    case Type::kMemoryBlock:
      break;
    case Type::kBoolean:
      if (r.b > 1) fail("a boolean other than 0 or 1");
      break;
    case Type::kInteger:
      if (name == "StrCompBytesQXJ" || name == "StrCompCharactersQXJ") {
        if (r.i < -1 || r.i > 1) fail("a comparison outside -1..1");
      } else if (name == "DetectUnicodeMarkersQXJ") {
        if (r.i != 0 && r.i != 1 && r.i != 3 && r.i != 4 && r.i != 6 && r.i != 7)
          fail("an unknown marker kind");
      } else if (name == "CountOccurancesQXJ") {
        const size_t n = Bytes(args[0]).size(), m = Bytes(args[1]).size();
        if (r.i < 0 || (m == 0 && r.i != 0) || (m > 0 && static_cast<size_t>(r.i) > n / m))
          fail("an impossible count");
      }
      break;
    case Type::kDouble:
      if (std::isnan(r.d) || r.d < 0) fail("a distance that is negative or not a number");
      if (name == "JaroWinklerDistanceQXJ" && r.d > 1.0) fail("a Jaro-Winkler distance above 1");
      break;
  }
  qxjmodel::Expected want;
  if (!qxjmodel::Model(name, args, &want)) return;
  std::string got, expected;
  bool ok = true;
  if (want.number.has_value()) {
    const int64_t value = r.type == Type::kBoolean ? r.b : r.i;
    ok = value == *want.number;
    got = std::to_string(value);
    expected = std::to_string(*want.number);
  } else if (want.real.has_value()) {
    ok = std::memcmp(&r.d, &*want.real, sizeof r.d) == 0;
    Value w;
    w.type = Type::kDouble;
    w.d = *want.real;
    got = qxjtest::Describe(r);
    expected = qxjtest::Describe(w);
  } else {
    const bool is_nil = r.type == Type::kMemoryBlock ? r.m == nullptr : r.s == nullptr;
    std::string result = r.type == Type::kMemoryBlock ? (r.m ? qxjhost::BlockBytes(r.m) : "")
                                                      : Bytes(r);
    if (want.last_byte_free && result.size() == want.bytes.size() && !result.empty())
      result.back() = want.bytes.back();
    ok = (is_nil && want.nil_allowed) || (is_nil == want.nil && (is_nil || result == want.bytes));
  }
  if (!ok && got.empty()) {
    got = qxjtest::Describe(r);
    expected = want.nil ? "nil" : qxjfuzz::Hex(want.bytes);
  }
  if (!ok)
    Fail("wrong result: \"%s\" on the %s\n  arguments: %s\n  result: %s\n  expected: %s", decl,
         v.name, qxjfuzz::DescribeArgs(args).c_str(), got.c_str(), expected.c_str());
}

bool Same(const Value &a, const Value &b) {
  switch (a.type) {
    case Type::kString:
      if ((a.s == nullptr) != (b.s == nullptr)) return false;
      return a.s == nullptr ||
             (qxjhost::Encoding(a.s) == qxjhost::Encoding(b.s) && Bytes(a) == Bytes(b));
    case Type::kMemoryBlock:
      if ((a.m == nullptr) != (b.m == nullptr)) return false;
      return a.m == nullptr || qxjhost::BlockBytes(a.m) == qxjhost::BlockBytes(b.m);
    case Type::kInteger: return a.i == b.i;
    case Type::kBoolean: return a.b == b.b;
    case Type::kDouble: return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
  }
  return false;
}

// Whether two instances must agree on a call: random bytes differ, and so may a
// quoted-printable line length that each instance keeps from its own earlier calls.
bool Comparable(const std::string &name, const std::vector<Value> &args) {
  return name != "RandomBytesStringQXJ" &&
         !(name == "EncodingToQuotedPrintableQXJ" && args.size() == 2 && args[1].i < 2);
}

[[noreturn]] void FastPathsDiffer(const qxjfuzz::Variant &v, size_t index,
                                  const std::vector<Value> &args, const Value &fast,
                                  const Value &host) {
  Fail("\"%s\" differs with the fast paths off on the %s\n  arguments: %s\n  fast paths on: "
       "%s\n  fast paths off: %s",
       v.plugin->methods()[index].declaration.c_str(), v.name,
       qxjfuzz::DescribeArgs(args).c_str(), qxjtest::Describe(fast).c_str(),
       qxjtest::Describe(host).c_str());
}

// Keeps arguments whose honest result is huge from exhausting memory: such calls test
// nothing but the allocator.
void Bound(const std::string &name, std::vector<Value> &args) {
  if (name == "RandomBytesStringQXJ" && args[0].i > 65536) args[0].i %= 65537;
  if (name == "HexstringQXJ") {
    // Dumps whose exact size is above 16 MB are made smaller; those refused for their
    // size before any allocation are kept.
    auto len = [](const Value &v) { return static_cast<int64_t>(Bytes(v).size()); };
    const int64_t hexlen = args[1].i, linelen = args[2].i, n = len(args[0]);
    if (hexlen < 1 || linelen < 1 || n == 0) return;
    const int64_t w = hexlen * linelen;
    if (w > 0x7FFFFFFF) return;
    const int64_t lines = (2 * n + w - 1) / w;
    const int64_t out =
        lines * (w + len(args[3]) + len(args[4]) + (linelen - 1) * len(args[5]));
    if (lines * w > 0x7FFFFFFF || out > 0x7FFFFFFD) return;
    if (lines * w > (1 << 24) || out > (1 << 24)) {
      args[1].i = static_cast<int32_t>(1 + hexlen % 16);
      args[2].i = static_cast<int32_t>(1 + linelen % 16);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<qxjfuzz::Variant> &variants = qxjfuzz::Variants();
  static const bool learned = [&] {
    const size_t encoder = qxjfuzz::IndexOf("EncodingToHTMLQXJ(s as string) as string");
    qxjmodel::LearnEntities([&](uint16_t unit) {
      qxjfuzz::Arena arena;
      REALstring s = arena.Raw(std::string(reinterpret_cast<const char *>(&unit), 2),
                               kEncodingUTF16);
      return Bytes(qxjfuzz::Call(variants[0], encoder, {qxjfuzz::S(s)}, arena));
    });
    return true;
  }();
  (void)learned;
  qxjfuzz::Reader in(data, size);
  const size_t index = in.Byte() % qxj::kGlobalMethodCount;
  const uint8_t flags = in.Byte();
  const qxjfuzz::Variant &v = qxjfuzz::Choose(flags);
  const bool tail = (flags & 8) != 0;
  const bool everywhere = (flags & 16) != 0;
  // A host service that fails for this call: the results are then the fallbacks, and
  // only the sanitizers and the reference balance are checked.
  const uint8_t fault = (flags & 32) != 0 ? static_cast<uint8_t>(1 + in.Byte() % 4) : 0;
  qxjfuzz::Enter(v, tail);

  qxjfuzz::Arena arena;
  const qxjtest::Signature &sig = v.signatures[index];
  size_t last = sig.params.size();
  for (size_t p = 0; p < sig.params.size(); ++p)
    if (sig.params[p] == Type::kString || sig.params[p] == Type::kMemoryBlock) last = p;
  std::vector<Value> args;
  for (size_t p = 0; p < sig.params.size(); ++p) {
    Value a;
    a.type = sig.params[p];
    switch (a.type) {
      case Type::kString: a.s = qxjfuzz::ReadString(in, arena, p == last); break;
      case Type::kMemoryBlock: {
        const uint8_t h = in.Byte();
        std::string bytes = in.Chunk(p == last);
        a.m = h == 0xFF ? nullptr : arena.Block(bytes);
        break;
      }
      case Type::kInteger: a.i = in.Int(); break;
      case Type::kDouble: a.d = in.Double(); break;
      case Type::kBoolean: a.b = in.Byte(); break;
    }
    args.push_back(a);
  }
  Bound(sig.name, args);

  if (fault != 0) {
    qxjhost::Config &c = qxjhost::config();
    c.fail_build_string = fault == 1;
    c.fail_convert_string = fault == 2;
    c.fail_get_string_data = fault == 3;
    c.fail_new_memory_block = fault == 4;
    const int64_t asked = qxjhost::CallCount("REALConvertString");
    const Value r = CallTracked(v, index, args, arena, true);
    const bool refused = qxjhost::CallCount("REALConvertString") != asked;
    if (fault != 2 && Comparable(sig.name, args)) {
      const Value h = CallTracked(*v.host_path, index, args, arena, true);
      if (!Same(r, h)) FastPathsDiffer(v, index, args, r, h);
    } else if (Comparable(sig.name, args)) {
      // A failing converter is the one fault the fast paths meet only where they ask it:
      // a call that asked no conversion gives its result on a working host, a call that
      // was refused what the host's way gives under the same failure.
      if (refused) {
        const Value h = CallTracked(*v.host_path, index, args, arena, true);
        if (!Same(r, h)) FastPathsDiffer(v, index, args, r, h);
      } else {
        c.fail_convert_string = false;
        const Value w = CallTracked(v, index, args, arena, true);
        c.fail_convert_string = true;
        if (!Same(r, w))
          Fail("\"%s\" asked no conversion and still differs from its result with a working "
               "converter on the %s\n  arguments: %s\n  failing converter: %s\n  working: %s",
               v.plugin->methods()[index].declaration.c_str(), v.name,
               qxjfuzz::DescribeArgs(args).c_str(), qxjtest::Describe(r).c_str(),
               qxjtest::Describe(w).c_str());
      }
    }
    c.fail_build_string = c.fail_convert_string = false;
    c.fail_get_string_data = c.fail_new_memory_block = false;
    qxjfuzz::Enter(variants[0], false);
    return 0;
  }

  const Value r = CallTracked(v, index, args, arena);
  CheckResult(v, index, args, r);
  if (Comparable(sig.name, args)) {
    const Value h = CallTracked(*v.host_path, index, args, arena);
    if (!Same(r, h)) FastPathsDiffer(v, index, args, r, h);
  }

  if (sig.name == "StrCompCharactersQXJ" &&
      qxjhost::Encoding(args[0].s) == qxjhost::Encoding(args[1].s)) {
    // Same labels: the byte comparison, including its choice where runs agree through
    // the shorter one's terminator.
    const size_t bytes = qxjfuzz::IndexOf("StrCompBytesQXJ(a as string, b as string) as integer");
    const Value b = qxjfuzz::Call(v, bytes, args, arena);
    if (b.i != r.i)
      Fail("StrCompCharactersQXJ gives %d and StrCompBytesQXJ %d for equal labels on the %s\n"
           "  arguments: %s", r.i, b.i, v.name, qxjfuzz::DescribeArgs(args).c_str());
  }
  if (sig.name == "StrCompBytesQXJ" || sig.name == "StrCompCharactersQXJ") {
    const Value swapped = qxjfuzz::Call(v, index, {args[1], args[0]}, arena);
    if (swapped.i != -r.i)
      Fail("\"%s\" is not antisymmetric on the %s: %d one way, %d the other\n  arguments: %s",
           v.plugin->methods()[index].declaration.c_str(), v.name, r.i, swapped.i,
           qxjfuzz::DescribeArgs(args).c_str());
  }

  // The host's version only changes how the plugin reaches the bytes, never the result.
  if (everywhere && Comparable(sig.name, args)) {
    for (const qxjfuzz::Variant &w : variants) {
      if (&w == &v) continue;
      qxjfuzz::Enter(w, tail);
      const Value other = CallTracked(w, index, args, arena);
      CheckResult(w, index, args, other);
      if (!Same(r, other))
        Fail("\"%s\" differs between hosts\n  arguments: %s\n  %s: %s\n  %s: %s",
             v.plugin->methods()[index].declaration.c_str(), qxjfuzz::DescribeArgs(args).c_str(),
             v.name, qxjtest::Describe(r).c_str(), w.name, qxjtest::Describe(other).c_str());
    }
  }
  qxjfuzz::Enter(variants[0], false);
  return 0;
}
