// The reference decoder on its own, for both forms of text, against the unit-by-unit
// model: every numeric body of up to six characters over the characters that matter
// to reading a number, names cut and run on, and references against the ends of the
// text and of the decoder's chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/html_entity_table.h"
#include "codecs/html_references.h"
#include "codecs/html_scan_kernels.h"
#include "tests/models/html_model.h"

namespace {

const qxjmodel::EntityNames &Names() {
  static const qxjmodel::EntityNames names = [] {
    qxjmodel::EntityNames m;
    for (int i = 0; i < qxj::kEscapeCodeCount; ++i) {
      const char *name = qxj::escapecodes[i].name;
      m[std::u16string(name, name + std::strlen(name))] = static_cast<uint16_t>(qxj::escapecodes[i].code);
    }
    return m;
  }();
  return names;
}

std::u16string Units(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The decoded units of an ASCII text, through the units' decoder and through the
// bytes' decoder (read back as units: every output of ASCII input that is not a
// surrogate is a character of one unit); "-1" where the bytes' decoder refuses.
std::u16string DecodeUnits(const std::u16string &text) {
  std::vector<uint16_t> out(qxj::DecodedUnitsBound(static_cast<int32_t>(text.size())));
  const int64_t n = qxj::DecodeReferences(reinterpret_cast<const uint16_t *>(text.data()),
                                          static_cast<int32_t>(text.size()), out.data());
  return std::u16string(out.begin(), out.begin() + n);
}
std::u16string DecodeBytes(const std::string &text) {
  std::vector<unsigned char> out(qxj::DecodedUtf8Bound(static_cast<int32_t>(text.size())));
  const int64_t n = qxj::DecodeReferences(reinterpret_cast<const unsigned char *>(text.data()),
                                          static_cast<int32_t>(text.size()), out.data());
  if (n < 0) return u"-1";
  std::u16string units;
  for (int64_t i = 0; i < n;) {
    const uint32_t b = out[i];
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    uint32_t u = length == 1 ? b : length == 2 ? b & 0x1F : b & 0x0F;
    for (int k = 1; k < length; ++k) u = u << 6 | (out[i + k] & 0x3F);
    units += static_cast<char16_t>(u);
    i += length;
  }
  return units;
}

// What the bytes' decoder should give: the model's units, or "-1" where they hold a
// surrogate (a reference to one, as ASCII text holds no other).
std::u16string WantFromBytes(const std::u16string &want) {
  for (char16_t u : want)
    if (u >= 0xD800 && u <= 0xDFFF) return u"-1";
  return want;
}

void ExpectLikeModel(const std::string &text) {
  const std::u16string want = qxjmodel::DecodeHtml(Units(text), Names(), nullptr);
  ASSERT_EQ(DecodeUnits(Units(text)), want) << text;
  ASSERT_EQ(DecodeBytes(text), WantFromBytes(want)) << text;
}

// "&#" and up to five more characters from those that decide a number: digits, hex
// letters of both cases, 'x' and 'X', '-', ';' and one that is none of them; then a
// ';', the end of the text, or more text.
TEST(HtmlReferences, EveryShortNumericBodyReadsAsTheModelReadsIt) {
  const std::string alphabet = "0159aAfFgxX-;";
  std::vector<std::string> bodies{""};
  for (size_t from = 0, length = 0; length < 5; ++length) {
    const size_t to = bodies.size();
    for (size_t i = from; i < to; ++i)
      for (char c : alphabet) bodies.push_back(bodies[i] + c);
    from = to;
  }
  for (const std::string &body : bodies) {
    for (const char *after : {"", ";", ";z", "z;", "9;", "&#65;"}) ExpectLikeModel("&#" + body + after);
  }
}

TEST(HtmlReferences, NamesAndNumbersAtTheEdgesOfTheText) {
  const std::vector<std::string> cases = {
      "&", "&&", "a&", "&;", "&amp", "&amp;", "&amp;;", "&ampx;", "&AMP;", "&am;", "&thetasym;",
      "&thetasym", "&thetasymx", "&thetasy;", "&#65536;", "&#65535;", "&#xFFFF;", "&#xD800;",
      "&#x10000;", "&#0;", "&#x;", "&#;", "&&amp;&lt;&gt", "&a&amp;", "x&amp;y&lt;z",
      "&nbsp&nbsp;", "&#x263A;&eacute;&quot;&#233;", "&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;",
      "&Omega;&copy;&Omega", "&#x41-;", "&#-65;", "&#6-5;", "&#65-;", "&#x-41;",
  };
  for (const std::string &text : cases) ExpectLikeModel(text);
}

// References of every kind laid across the decoder's chunks and its 32-byte copies:
// texts of runs and references whose lengths cycle, at every length around the chunk.
TEST(HtmlReferences, ReferencesAcrossChunksAndCopies) {
  const char *const pieces[] = {"&amp;", "x", "&#233;", "word ", "&lt", "&;", "&#x263A;",
                                "a somewhat longer run of plain text than one copy step ",
                                "&&", "&thetasym;", "&#65;"};
  std::string text;
  for (int k = 0; text.size() < 3 * qxj::kAmpersandChunk + 80; ++k) {
    text += pieces[(k * 7) % std::size(pieces)];
    if (k % 5 == 0) text += pieces[k % std::size(pieces)];
  }
  for (size_t n = 0; n <= text.size(); n += (n > 200 && n < 2 * qxj::kAmpersandChunk - 40) ? 7 : 1)
    ExpectLikeModel(text.substr(0, n));
}

}  // namespace
