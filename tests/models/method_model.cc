// The method models by name: each method's arguments read as the method reads them,
// then handed to its family's model.
#include "tests/models/method_model.h"

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "tests/models/bitwise_model.h"
#include "tests/models/byte_inspection_model.h"
#include "tests/models/charset_model.h"
#include "tests/models/hex_dump_model.h"
#include "tests/models/hex_model.h"
#include "tests/models/html_model.h"
#include "tests/models/mysql_unescape_model.h"
#include "tests/models/number_format_model.h"
#include "tests/models/printable_model.h"
#include "tests/models/quoted_printable_model.h"
#include "tests/models/similarity_model.h"
#include "tests/models/sql_boolean_model.h"
#include "tests/models/string_compare_model.h"
#include "tests/models/tag_removal_model.h"
#include "tests/models/text_view_model.h"
#include "tests/models/url_model.h"
#include "tests/models/ydecode_model.h"

namespace qxjmodel {

using qxjtest::Value;

namespace {

// For states in which no expected result can be worked out. Aborting keeps them apart from a false
// return of Model, which only means that a case is left open.
[[noreturn]] void Broken(const char *what) {
  std::fprintf(stderr, "model: %s\n", what);
  std::abort();
}

// The qualified call reaches the namespace's own Stored for strings instead of this overload for
// argument values.
std::string Stored(const Value &v) { return qxjmodel::Stored(v.s); }

// Widens each UTF-16 unit to one element without joining surrogate pairs, so the two distance
// models count a pair as two.
Units Units32(REALstring s) {
  const std::u16string u = Units16(s);
  return Units(u.begin(), u.end());
}

// Filled by LearnEntities and read by both HTML models. The map is allocated once and never freed,
// so no destructor runs on it at exit.
EntityNames &Entities() {
  static auto *names = new EntityNames();
  return *names;
}

// 72 applies until SetQuotedPrintableLineLength is first called; a new value then stays for all
// later encodings.
int32_t &QuotedPrintableLineLength() {
  static int32_t length = 72;
  return length;
}

bool HexDump(const std::vector<Value> &a, Expected *out) {
  // The assignment yields true, so this one statement records nil and reports the case as
  // modelled. Model uses the same form.
  if (a[0].s == nullptr) return out->nil = true;
  const std::string input = Stored(a[0]), start = Stored(a[3]), end = Stored(a[4]);
  const std::string spacer = Stored(a[5]), filler = Stored(a[6]);
  auto size = [](const std::string &s) { return static_cast<int64_t>(s.size()); };
  // The sizes must be judged before the text is laid out: HexDumpText steps by hexlen * linelen,
  // and a width of 0 would keep its loop from ever advancing.
  switch (HexDumpSizeOf(size(input), a[1].i, a[2].i, size(start), size(end), size(spacer),
                        size(filler))) {
    case HexDumpSize::kNil: return out->nil = true;
    case HexDumpSize::kTooLargeToModel: return false;
    // The dump is still laid out below, so the caller has bytes to compare when the result is not
    // nil.
    case HexDumpSize::kFitsOrNil: out->nil_allowed = true; break;
    case HexDumpSize::kFits: break;
  }
  out->bytes = HexDumpText(input, a[1].i, a[2].i, start, end, spacer, filler);
  // The text ends at its first zero byte, so a line start that begins with one leaves nothing even
  // for valid input, and the result is nil.
  out->nil = out->bytes.empty();
  return true;
}

}  // namespace

void SetQuotedPrintableLineLength(int32_t length) { QuotedPrintableLineLength() = length; }

void LearnEntities(const std::function<std::string(uint16_t unit)> &encode) {
  // A filled map is kept, so further calls cost nothing and do not run the encoder again.
  if (!Entities().empty()) return;
  for (uint32_t u = 1; u < 10000; ++u) {
    const std::string text = encode(static_cast<uint16_t>(u));
    // Keeps only named references: plain characters are too short and "&#233;" has a "#". From
    // "&lt;" for unit 60, the cut below stores "lt" with 60.
    if (text.size() < 3 || text[0] != '&' || text[1] == '#' || text.back() != ';') continue;
    Entities()[std::u16string(text.begin() + 1, text.end() - 1)] = static_cast<uint16_t>(u);
  }
  // The map is keyed by name, so two units that came out under one name would also lower the count
  // and end here. The check has to come before "apos" is added, which makes 253.
  if (Entities().size() != 252) {
    std::fprintf(stderr, "model: the HTML encoder knows %zu entity names, not 252\n",
                 Entities().size());
    std::abort();
  }
  // The one name the encoder never writes: the apostrophe goes out as "&#39;".
  Entities()[u"apos"] = 39;
}

bool Model(const std::string &name, const std::vector<Value> &a, Expected *out) {
  *out = Expected();
  auto bytes_result = [&](std::string b) {
    out->nil = b.empty();
    out->bytes = std::move(b);
    return true;
  };

  if (name == "StringANDQXJ" || name == "StringORQXJ" || name == "StringXORQXJ" ||
      name == "StringXOR2QXJ") {
    if (a[0].s == nullptr || a[1].s == nullptr) return out->nil = true;
    const std::string x = Stored(a[0]), y = Stored(a[1]);
    if (x.empty()) return out->nil = true;
    if (y.empty()) return false;  // no key byte to use: left open
    const BitwiseOp op = name == "StringANDQXJ"  ? BitwiseOp::kAnd
                         : name == "StringORQXJ" ? BitwiseOp::kOr
                         : name == "StringXORQXJ" ? BitwiseOp::kXor
                                                  : BitwiseOp::kXor2;
    return bytes_result(CombineBytes(op, x, y));
  }
  if (name == "ConcatBinaryStringsQXJ") {
    std::string r;
    for (const Value &v : a) r += Stored(v);
    return bytes_result(r);
  }
  if (name == "ReplaceNonPrintableCharactersQXJ")
    return bytes_result(ReplaceNonPrintable(Stored(a[0]), a[1].i));
  if (name == "_yDecodeStringQXJ" || name == "_yDecodeMemoryQXJ") {
    const std::string in =
        name == "_yDecodeStringQXJ" ? Stored(a[0]) : (a[0].m ? qxjhost::BlockBytes(a[0].m) : "");
    return bytes_result(DecodeYenc(in, &out->last_byte_free));
  }
  if (name == "EncodingToHexQXJ") return bytes_result(EncodeHex(Stored(a[0])));
  if (name == "DecodingFromHexQXJ")
    return bytes_result(DecodeHex(TextView(a[0].s, kEncodingASCII)));
  if (name == "DecodingFromURLQXJ")
    return bytes_result(DecodeUrl(Stored(a[0]), a.size() == 2 ? a[1].i : 0));
  if (name == "EncodingToURLQXJ")
    return bytes_result(EncodeUrl(Stored(a[0]), a.size() == 2 ? a[1].i : 0));
  if (name == "DecodingFromMySQLQXJ") return bytes_result(UnescapeMySql(Stored(a[0])));
  if (name == "DecodingFromQuotedPrintableQXJ")
    return bytes_result(DecodeQuotedPrintable(Stored(a[0])));
  if (name == "EncodingToQuotedPrintableQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    return bytes_result(EncodeQuotedPrintable(Stored(a[0]), QuotedPrintableLineLength()));
  }
  if (name == "SQLReplaceBooleanQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    return bytes_result(RewriteSqlBooleans(TextView(a[0].s, kEncodingUTF8)));
  }
  if (name == "RemoveHTMLTagsQXJ" || name == "RemoveHTMLTagsWithQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    const std::string replacement = a.size() == 2 ? TextView(a[1].s, kEncodingUTF8) : "";
    return bytes_result(RemoveTags(TextView(a[0].s, kEncodingUTF8), replacement));
  }
  if (name == "EncodingToISO8859QXJ" || name == "EncodingToCP1252QXJ") {
    const Charset set = name == "EncodingToCP1252QXJ" ? Charset::kCp1252 : Charset::kLatin1;
    return bytes_result(EncodeCharset(set, Units16(a[0].s)));
  }
  if (name == "DecodingFromISO8859QXJ" || name == "DecodingFromCP1252QXJ") {
    const Charset set = name == "DecodingFromCP1252QXJ" ? Charset::kCp1252 : Charset::kLatin1;
    return bytes_result(DecodeCharset(set, Stored(a[0])));
  }
  if (name == "HexstringQXJ") return HexDump(a, out);
  if (name == "StringIsHTMLreadyQXJ") {
    out->number = a[0].s == nullptr || IsHtmlReady(qxjhost::Encoding(a[0].s), Stored(a[0]));
    return true;
  }
  if (name == "EncodingToHTMLQXJ") {
    if (a[0].s == nullptr) return out->nil = true;
    return bytes_result(EncodeHtml(Units16(a[0].s), Entities()));
  }
  if (name == "DecodingFromHTMLQXJ") {
    bool open = false;
    const std::u16string units = DecodeHtml(Units16(a[0].s), Entities(), &open);
    if (open) return false;
    std::string utf8;
    if (!units.empty() &&
        !qxjhost::Convert(std::string_view(reinterpret_cast<const char *>(units.data()),
                                           units.size() * 2),
                          kEncodingUTF16, kEncodingUTF8, &utf8))
      Broken("the host cannot convert UTF-16");
    return bytes_result(utf8);
  }
  if (name == "StrQXJ") return bytes_result(DecimalText(a[0].d));
  if (name == "ScientificStrQXJ") {
    // Negative counts are left open; counts past 100000 only add zeros, and slowly.
    if (a[0].d == a[0].d && (a[1].i < 0 || a[1].i > 100000)) return false;
    return bytes_result(ScientificText(a[0].d, a[1].i));
  }
  if (name == "GetUnicodeMarkersQXJ") {
    const std::optional<std::string> mark = UnicodeMarker(a[0].i);
    if (!mark) return out->nil = true;
    return bytes_result(*mark);
  }
  if (name == "DetectUnicodeMarkersQXJ") {
    out->number = DetectUnicodeMarker(Stored(a[0]));
    return true;
  }
  if (name == "IsASCIIStringQXJ") {
    out->number = IsAsciiString(Stored(a[0]), a.size() == 2 ? a[1].i : 0);
    return true;
  }
  if (name == "CountOccurancesQXJ") {
    out->number = CountOccurrences(Stored(a[0]), Stored(a[1]));
    return true;
  }
  if (name == "StrCompBytesQXJ" || name == "StrCompCharactersQXJ") {
    std::optional<int> order;
    if (name == "StrCompCharactersQXJ" && qxjhost::Encoding(a[0].s) != qxjhost::Encoding(a[1].s)) {
      order = ByteOrder(TextView(a[0].s, kEncodingUTF8), TextView(a[1].s, kEncodingUTF8));
    } else if (a[0].s == nullptr || a[1].s == nullptr) {
      order = a[0].s == a[1].s ? 0 : (a[0].s == nullptr ? -1 : 1);
    } else {
      order = ByteOrder(Stored(a[0]), Stored(a[1]));
    }
    if (!order) return false;  // left open
    out->number = *order;
    return true;
  }
  if (name == "JaroWinklerDistanceQXJ") {
    out->real = JaroWinklerDistance(Units32(a[0].s), Units32(a[1].s));
    return true;
  }
  if (name == "LevenshteinDistanceQXJ") {
    out->real = LevenshteinDistance(Units32(a[0].s), Units32(a[1].s));
    return true;
  }
  return false;
}

}  // namespace qxjmodel
