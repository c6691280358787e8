// The codecs' round trips, on fuzzer-chosen data and hosts: hex; URL with options 0,
// 1 and 2; quoted-printable (decoding the encoder's output gives the input with its
// line breaks as LF, and the encoder keeps its line-length bound); ISO-8859-1 and
// Windows-1252 on characters of their sets, both ways; XOR and XOR2 applied twice;
// HTML encoding then decoding. Every call is balance-checked as well.
//
// Input: property byte, flags byte (host variant, non-zero tails), then the data the
// property reads.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/models/charset_model.h"
#include "tests/models/hex_model.h"
#include "tests/models/quoted_printable_model.h"
#include "tests/models/text_view_model.h"
#include "tests/models/url_model.h"

using qxjfuzz::Arena;
using qxjfuzz::Fail;
using qxjfuzz::Hex;
using qxjfuzz::I;
using qxjfuzz::Reader;
using qxjfuzz::S;
using qxjfuzz::Variant;
using qxjtest::Value;

namespace {

// The declaration strings are lookup keys as well as labels for messages. Call hands them to
// IndexOf, which compares the whole text with what the plugin registered, and a string that
// matches nothing ends the run through Fail. Spacing and case therefore have to agree exactly,
// down to the missing space after the comma in the two XOR declarations.
const char kEncodeHex[] = "EncodingToHexQXJ(s as string) as string";
const char kDecodeHex[] = "DecodingFromHexQXJ(s as string) as string";
const char kEncodeUrl1[] = "EncodingToURLQXJ(s as string) as string";
const char kEncodeUrl2[] = "EncodingToURLQXJ(s as string, options as integer) as string";
const char kDecodeUrl1[] = "DecodingFromURLQXJ(s as string) as string";
const char kDecodeUrl2[] = "DecodingFromURLQXJ(s as string, options as integer) as string";
const char kEncodeQp1[] = "EncodingToQuotedPrintableQXJ(s as string) as string";
const char kEncodeQp2[] =
    "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string";
const char kDecodeQp[] = "DecodingFromQuotedPrintableQXJ(s as string) as string";
const char kEncodeIso[] = "EncodingToISO8859QXJ(s as string) as string";
const char kDecodeIso[] = "DecodingFromISO8859QXJ(s as string) as string";
const char kEncodeCp[] = "EncodingToCP1252QXJ(s as string) as string";
const char kDecodeCp[] = "DecodingFromCP1252QXJ(s as string) as string";
const char kXor[] = "StringXORQXJ(a as string,b as string) as string";
const char kXor2[] = "StringXOR2QXJ(a as string,b as string) as string";
const char kEncodeHtml[] = "EncodingToHTMLQXJ(s as string) as string";
const char kDecodeHtml[] = "DecodingFromHTMLQXJ(s as string) as string";
const char kHtmlReady[] = "StringIsHTMLreadyQXJ(s as string) as boolean";

std::string Show(const Value &v) { return qxjtest::Describe(v); }
std::string Bytes(const Value &v) { return qxjhost::Bytes(v.s); }

// A nil result passes unchecked, because it has no label to read. Callers that need a result must
// test for nil themselves.
void ExpectLabel(const Value &r, uint32_t label, const char *decl, const Variant &v) {
  if (r.s != nullptr && qxjhost::Encoding(r.s) != label)
    Fail("\"%s\" on the %s labels its result 0x%X, not 0x%X: %s", decl, v.name,
         qxjhost::Encoding(r.s), label, Show(r).c_str());
}

void RoundTripHex(const Variant &v, Reader &in, Arena &arena) {
  REALstring s = qxjfuzz::ReadString(in, arena, true);
  const std::string bytes = qxjhost::Bytes(s);
  const Value e = qxjfuzz::Call(v, kEncodeHex, {S(s)}, arena);
  ExpectLabel(e, kEncodingASCII, kEncodeHex, v);
  // Empty input has to give a nil string rather than an empty one, and there is then nothing to
  // decode.
  if (bytes.empty()) {
    if (e.s != nullptr) Fail("hex of nothing is %s on the %s", Show(e).c_str(), v.name);
    return;
  }
  // Comparing with the model before decoding catches an encoder and decoder that err in matching
  // ways, which the round trip alone would let through.
  if (Bytes(e) != qxjmodel::EncodeHex(bytes))
    Fail("hex of %s on the %s is %s", Hex(bytes).c_str(), v.name, Show(e).c_str());
  const Value d = qxjfuzz::Call(v, kDecodeHex, {e}, arena);
  ExpectLabel(d, kEncodingRawBytes, kDecodeHex, v);
  if (d.s == nullptr || Bytes(d) != bytes)
    Fail("hex round trip of %s on the %s gives %s", Hex(bytes).c_str(), v.name,
         Show(d).c_str());
}

// Lower-case digits are refused on purpose: "%2F" passes the URL check and "%2f" fails it.
bool UpperHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void RoundTripUrl(const Variant &v, Reader &in, Arena &arena) {
  // The remainder keeps the low two bits at 0, 1 or 2, so the value 3 is not tried. The integer
  // read next supplies only the higher bits. With a pick of 5 and an integer of 4, the options are
  // 4 | 2 = 6, which must act like 2.
  const uint8_t pick = in.Byte();
  // Bits above the two the encoder reads must not matter.
  const int32_t options =
      static_cast<int32_t>((pick % 3) | (static_cast<uint32_t>(in.Int()) & ~3u));
  REALstring s = qxjfuzz::ReadString(in, arena, true);
  const std::string bytes = qxjhost::Bytes(s);
  const Value e = qxjfuzz::Call(v, kEncodeUrl2, {S(s), I(options)}, arena);
  ExpectLabel(e, kEncodingASCII, kEncodeUrl2, v);
  if (bytes.empty()) {
    if (e.s != nullptr) Fail("URL encoding of nothing gives %s", Show(e).c_str());
    return;
  }
  const std::string enc = Bytes(e);
  // Each byte must be one the model keeps, a '+' (not allowed when the low option bits are 2), or
  // the start of a complete escape. The length test comes first in the escape condition, so the
  // two digit reads stay inside the string. After a '%' the index skips its digits: in "a%2Fb" it
  // goes from 1 to 3, and the loop's own step brings it to 4.
  for (size_t i = 0; i < enc.size(); ++i) {
    const unsigned char c = enc[i];
    const bool ok = qxjmodel::UrlKeepsByte(c) || (c == '+' && (options & 3) != 2) ||
                    (c == '%' && i + 2 < enc.size() && UpperHex(enc[i + 1]) &&
                     UpperHex(enc[i + 2]));
    if (!ok)
      Fail("URL encoding (options %d) of %s on the %s writes byte %zu of %s", options,
           Hex(bytes).c_str(), v.name, i, Hex(enc).c_str());
    if (c == '%') i += 2;
  }
  // This needs the whole integer to be 0, not just its low two bits, so it runs only when the
  // higher bits came out clear too.
  if (options == 0) {
    const Value e1 = qxjfuzz::Call(v, kEncodeUrl1, {S(s)}, arena);
    if (Bytes(e1) != enc) Fail("one-argument URL encoding differs from options 0");
  }
  const Value d = qxjfuzz::Call(v, kDecodeUrl2, {e, I(options)}, arena);
  ExpectLabel(d, kEncodingRawBytes, kDecodeUrl2, v);
  if (d.s == nullptr || Bytes(d) != bytes)
    Fail("URL round trip (options %d) of %s on the %s: encoded %s, decoded %s", options,
         Hex(bytes).c_str(), v.name, Hex(enc).c_str(), Show(d).c_str());
  // Only bit 0 is tested here, so text encoded with option 2 must also decode correctly through
  // the one-argument form.
  if ((options & 1) == 0) {
    const Value d1 = qxjfuzz::Call(v, kDecodeUrl1, {e}, arena);
    if (Bytes(d1) != bytes) Fail("one-argument URL decoding differs from options 0");
  }
}

// The plugin remembers the line length between calls, and its instances live across fuzz inputs.
// The variable "setting" mirrors that remembered value, so it must follow the same rules as the
// plugin or the length check below would use the wrong bound.
void RoundTripQuotedPrintable(const Variant &v, Reader &in, Arena &arena) {
  // Each input sets the line length it uses: the one-argument form resets it to 72,
  // then an optional earlier call sets it, then the encoding itself may change it.
  const uint8_t mode = in.Byte();
  int32_t setting = 72;
  // The nil string makes this call produce no text; it is made only to put the line length back to
  // 72. Without it, a value left by an earlier input would decide the outcome, and a failing input
  // could not be replayed alone.
  qxjfuzz::Call(v, kEncodeQp1, {S(nullptr)}, arena);
  if (mode & 1) {
    const int32_t earlier = in.Int();
    qxjfuzz::Call(v, kEncodeQp2, {S(nullptr), I(earlier)}, arena);
    // Lengths below 2 are ignored and the previous value stays in force.
    if (earlier >= 2) setting = earlier;
  }
  const bool two = (mode & 2) != 0;
  const int32_t linelen = two ? in.Int() : 72;
  // The one-argument form overwrites any earlier value. With an earlier length of 40, mode 1 ends
  // at 72, while mode 3 with a length of 1 stays at 40 because 1 is too small to be accepted.
  if (!two || linelen >= 2) setting = linelen;
  REALstring s = qxjfuzz::ReadString(in, arena, true);
  const std::string bytes = qxjhost::Bytes(s);
  const Value e = two ? qxjfuzz::Call(v, kEncodeQp2, {S(s), I(linelen)}, arena)
                      : qxjfuzz::Call(v, kEncodeQp1, {S(s)}, arena);
  ExpectLabel(e, kEncodingASCII, kEncodeQp2, v);
  if (bytes.empty()) {
    if (e.s != nullptr) Fail("quoted-printable of nothing gives %s", Show(e).c_str());
    return;
  }
  const std::string enc = Bytes(e);
  // Lines end in CR LF, hold only printable ASCII, TAB and SPACE, and, from a line
  // length of 5 up, at most setting - 1 characters.
  if (enc.size() < 2 || enc.compare(enc.size() - 2, 2, "\r\n") != 0)
    Fail("quoted-printable of %s on the %s does not end with CR LF: %s", Hex(bytes).c_str(),
         v.name, Hex(enc).c_str());
  // The column counts the characters since the last CR LF, including the '=' that ends a
  // soft-broken line. At a setting of 72 the 71st character passes and the 72nd fails.
  int64_t column = 0;
  for (size_t i = 0; i < enc.size(); ++i) {
    const unsigned char c = enc[i];
    if (c == '\r') {
      // Stepping over the LF here means that an LF reached by the loop itself had no CR before it.
      // Such a byte then fails the printable test below.
      if (i + 1 >= enc.size() || enc[i + 1] != '\n')
        Fail("quoted-printable output has a lone CR: %s", Hex(enc).c_str());
      ++i;
      column = 0;
      continue;
    }
    if (!(c == '\t' || (c >= 32 && c <= 126)))
      Fail("quoted-printable (line length %d) of %s on the %s writes the byte %02X: %s", setting,
           Hex(bytes).c_str(), v.name, c, Hex(enc).c_str());
    ++column;
    // A setting of 5 allows 4 characters, just enough for one =XX escape and the '=' of a soft
    // break. Below 5 no upper bound is checked, though the other rules still hold.
    if (setting >= 5 && column > setting - 1)
      Fail("quoted-printable line longer than %d characters (line length %d) for %s on the %s: %s",
           setting - 1, setting, Hex(bytes).c_str(), v.name, Hex(enc).c_str());
  }
  const Value d = qxjfuzz::Call(v, kDecodeQp, {e}, arena);
  ExpectLabel(d, kEncodingASCII, kDecodeQp, v);
  const std::string want = qxjmodel::LineBreaksAsLf(bytes);
  if (Bytes(d) != want)
    Fail("quoted-printable round trip (line length %d) of %s on the %s: encoded %s, decoded %s",
         setting, Hex(bytes).c_str(), v.name, Hex(enc).c_str(), Show(d).c_str());
}

using qxjmodel::AppendUtf8;

// The unit a byte of the set reads as; 0 where Windows-1252 defines nothing.
uint16_t Unit(bool cp1252, unsigned char b) {
  return qxjmodel::CharsetUnit(cp1252 ? qxjmodel::Charset::kCp1252 : qxjmodel::Charset::kLatin1, b);
}

// The top bit of the mode byte picks the direction. Bytes first uses the low three bits as a label
// index; text first uses the low two bits to choose how the text is stored. The remaining data is
// the raw byte list in both cases.
void RoundTripCharset(const Variant &v, Reader &in, Arena &arena, bool cp1252) {
  const char *encode = cp1252 ? kEncodeCp : kEncodeIso;
  const char *decode = cp1252 ? kDecodeCp : kDecodeIso;
  const uint8_t mode = in.Byte();
  std::string raw = in.Rest();

  if (mode & 0x80) {
    // Bytes first: decoding then encoding gives the bytes back, except that the bytes
    // the code page leaves undefined come back as 00.
    REALstring s = arena.Raw(raw, qxjfuzz::kLabels[mode & 7]);
    const Value d = qxjfuzz::Call(v, decode, {S(s)}, arena);
    ExpectLabel(d, kEncodingUTF8, decode, v);
    std::string text, want;
    // Text and bytes expected are built side by side from the bytes alone, so the label given to
    // the string must not change the result. For Windows-1252, the bytes 80 81 give the text E2 82
    // AC 00, since 80 is the euro sign and 81 is undefined, and encoding that text gives 80 00.
    for (unsigned char b : raw) {
      const uint16_t u = Unit(cp1252, b);
      AppendUtf8(&text, u);
      want += u == 0 ? '\0' : static_cast<char>(b);
    }
    if (raw.empty()) {
      if (d.s != nullptr) Fail("decoding nothing gives %s", Show(d).c_str());
      return;
    }
    if (Bytes(d) != text)
      Fail("\"%s\" of %s on the %s gives %s, not %s", decode, Hex(raw).c_str(), v.name,
           Show(d).c_str(), Hex(text).c_str());
    const Value e = qxjfuzz::Call(v, encode, {d}, arena);
    ExpectLabel(e, kEncodingRawBytes, encode, v);
    if (e.s == nullptr || Bytes(e) != want)
      Fail("\"%s\" of the decoded %s on the %s gives %s", encode, Hex(raw).c_str(), v.name,
           Show(e).c_str());
    return;
  }

  // Text first: characters of the set, stored as UTF-8, UTF-16, UTF-32 or as the set's
  // own bytes, encode to their bytes and decode back to the same text.
  std::string bytes, text;
  for (unsigned char b : raw) {
    const uint16_t u = Unit(cp1252, b);
    // Unit returns 0 both for an undefined byte and for the byte 00. Only the undefined one is
    // dropped, so NUL characters stay in the test and both strings keep describing the same
    // characters.
    if (u == 0 && b != 0) continue;
    bytes += static_cast<char>(b);
    AppendUtf8(&text, u);
  }
  REALstring s;
  // All four forms hold the same characters, so one expected byte string serves for each. The last
  // form needs the label of the set in use, because its bytes are stored without conversion.
  switch (mode % 4) {
    case 0: s = arena.Text(text, kEncodingUTF8); break;
    case 1: s = arena.Text(text, kEncodingUTF16); break;
    case 2: s = arena.Text(text, kEncodingUTF32); break;
    default: s = arena.Raw(bytes, cp1252 ? kEncodingWindowsLatin1 : kEncodingLatin1); break;
  }
  const Value e = qxjfuzz::Call(v, encode, {S(s)}, arena);
  ExpectLabel(e, kEncodingRawBytes, encode, v);
  // This can happen with data present: a lone 81 under Windows-1252 is filtered out above and
  // leaves no characters.
  if (bytes.empty()) {
    if (e.s != nullptr) Fail("encoding nothing gives %s", Show(e).c_str());
    return;
  }
  if (e.s == nullptr || Bytes(e) != bytes)
    Fail("\"%s\" of the text %s (stored as %s) on the %s gives %s, not %s", encode,
         Hex(text).c_str(), Show(S(s)).c_str(), v.name, Show(e).c_str(),
         Hex(bytes).c_str());
  const Value d = qxjfuzz::Call(v, decode, {e}, arena);
  ExpectLabel(d, kEncodingUTF8, decode, v);
  if (Bytes(d) != text)
    Fail("\"%s\" of %s on the %s gives %s, not the text %s", decode, Hex(bytes).c_str(), v.name,
         Show(d).c_str(), Hex(text).c_str());
}

void TwiceXor(const Variant &v, Reader &in, Arena &arena, bool position) {
  const char *decl = position ? kXor2 : kXor;
  // The first string carries a length byte and the second takes all the data left, so they must be
  // read in this order.
  REALstring a = qxjfuzz::ReadString(in, arena, false);
  REALstring b = qxjfuzz::ReadString(in, arena, true);
  const Value once = qxjfuzz::Call(v, decl, {S(a), S(b)}, arena);
  ExpectLabel(once, kEncodingRawBytes, decl, v);
  const std::string ab = qxjhost::Bytes(a), bb = qxjhost::Bytes(b);
  // A nil operand on either side, or empty data, must give nil. A key that is present but empty is
  // a separate case, handled next.
  if (a == nullptr || b == nullptr || ab.empty()) {
    if (once.s != nullptr) Fail("\"%s\" of nil or empty gives %s", decl, Show(once).c_str());
    return;
  }
  if (bb.empty()) return;  // no key byte: left open
  const Value twice = qxjfuzz::Call(v, decl, {once, S(b)}, arena);
  if (twice.s == nullptr || Bytes(twice) != ab)
    Fail("\"%s\" twice with the key %s on the %s turns %s into %s", decl, Hex(bb).c_str(),
         v.name, Hex(ab).c_str(), Show(twice).c_str());
}

// Copying avoids a misaligned 16-bit read, since the string's bytes need not start on an even
// address. The unit comes out in the machine's byte order, and the caller must make sure that 2 *
// i + 2 bytes exist.
uint16_t UnitAt(const std::string &units, size_t i) {
  uint16_t u;
  __builtin_memcpy(&u, units.data() + 2 * i, 2);
  return u;
}

// Bit 3 of the first byte decides whether the data is converted from UTF-8 into the labelled
// encoding or stored as it is under that label. In the second form the bytes may be malformed for
// their label.
void RoundTripHtml(const Variant &v, Reader &in, Arena &arena) {
  const uint8_t h = in.Byte();
  const uint32_t label = qxjfuzz::kLabels[h & 7];
  std::string raw = in.Rest();
  REALstring s = (h & 8) ? arena.Text(raw, label) : arena.Raw(raw, label);
  const std::string stored = qxjhost::Bytes(s);

  // The UTF-16 view, less the one more leading U+FEFF or U+FFFE the encoder skips.
  std::string units = qxjmodel::TextView(s, kEncodingUTF16);
  // At most one unit is removed. If the view starts with FEFF FEFF 0041, the expected text still
  // begins with the second FEFF.
  if (units.size() >= 2 && (UnitAt(units, 0) == 0xFEFF || UnitAt(units, 0) == 0xFFFE))
    units.erase(0, 2);

  const Value e = qxjfuzz::Call(v, kEncodeHtml, {S(s)}, arena);
  ExpectLabel(e, kEncodingASCII, kEncodeHtml, v);
  const std::string enc = Bytes(e);
  // The '&' is not in this list because every escape starts with it. An ampersand that was wrongly
  // left bare has to show up in the round trip below.
  for (unsigned char c : enc)
    if (c >= 0x80 || c == '<' || c == '>' || c == '"' || c == '\'')
      Fail("HTML encoding of %s on the %s writes the byte %02X: %s", Show(S(s)).c_str(),
           v.name, c, Hex(enc).c_str());
  // Emptiness is judged on the trimmed units, not on the stored bytes, so a view made up of a
  // single mark must also encode to nil.
  if (units.empty()) {
    if (e.s != nullptr)
      Fail("HTML encoding of the empty text %s on the %s gives %s", Show(S(s)).c_str(),
           v.name, Show(e).c_str());
    return;
  }
  std::string want;
  if (!qxjhost::Convert(units, kEncodingUTF16, kEncodingUTF8, &want)) Fail("converter failed");
  const Value d = qxjfuzz::Call(v, kDecodeHtml, {e}, arena);
  ExpectLabel(d, kEncodingUTF8, kDecodeHtml, v);
  if (Bytes(d) != want)
    Fail("HTML round trip of %s on the %s: encoded \"%s\", decoded %s, not %s",
         Show(S(s)).c_str(), v.name, enc.c_str(), Show(d).c_str(), Hex(want).c_str());

  // A string that is ready for HTML comes out of the encoder as it went in.
  const Value ready = qxjfuzz::Call(v, kHtmlReady, {S(s)}, arena);
  // The boolean comes back as a byte and must be exactly 0 or 1. The implication below is tested
  // one way only: an unready string that happens to encode to itself is not reported.
  if (ready.b > 1) Fail("StringIsHTMLreadyQXJ gave %d", ready.b);
  if (ready.b == 1 && enc != stored)
    Fail("%s is ready for HTML but encodes to %s on the %s", Show(S(s)).c_str(),
         Hex(enc).c_str(), v.name);
}

}  // namespace

// Bits 0 to 2 of the flags byte choose the host, bit 3 the tail bytes and bits 6 and 7 the SIMD
// level. A flags byte of 0x49 means host 1, tail on, level 1 (wrapped to the levels available).
// Because Reader yields zeros once its data is spent, even an empty input runs a property.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<Variant> &variants = qxjfuzz::Variants();
  Reader in(data, size);
  const uint8_t property = in.Byte();
  const uint8_t flags = in.Byte();
  const Variant &v = qxjfuzz::Choose(flags);
  qxjfuzz::Enter(v, (flags & 8) != 0);
  {
    // The inner scope releases every string of this input before the host settings are put back
    // below.
    Arena arena;
    switch (property % 9) {
      case 0: RoundTripHex(v, in, arena); break;
      case 1: RoundTripUrl(v, in, arena); break;
      case 2: RoundTripQuotedPrintable(v, in, arena); break;
      case 3: RoundTripCharset(v, in, arena, false); break;
      case 4: RoundTripCharset(v, in, arena, true); break;
      case 5: TwiceXor(v, in, arena, false); break;
      case 6: TwiceXor(v, in, arena, true); break;
      case 7: RoundTripHtml(v, in, arena); break;
      default: RoundTripHtml(v, in, arena); break;
    }
  }
  // Leaves the host as variant 0 sets it, with the tail off, so that this input's settings do not
  // linger after it.
  qxjfuzz::Enter(variants[0], false);
  return 0;
}
