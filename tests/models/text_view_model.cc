// The argument views of the models, on the reference host's converter.
#include "tests/models/text_view_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace qxjmodel {

namespace {

[[noreturn]] void CannotConvert(uint32_t from) {
  std::fprintf(stderr, "model: the host cannot convert from 0x%X\n", from);
  std::abort();
}

// The Mac Roman reading of RawBytes is the view's, not the converter's.
uint32_t SourceEncoding(uint32_t label) {
  return label == kEncodingRawBytes ? kEncodingMacRoman : label;
}

// The UTF-16 units (host order, as bytes) before any byte-order mark is dropped:
// UTF-16 is taken as stored, an odd last byte left out.
std::string Utf16Bytes(const std::string &bytes, uint32_t label) {
  if (label == kEncodingUTF16) return bytes.substr(0, bytes.size() & ~size_t{1});
  std::string out;
  if (!qxjhost::Convert(bytes, SourceEncoding(label), kEncodingUTF16, &out))
    CannotConvert(SourceEncoding(label));
  return out;
}

}  // namespace

std::string Stored(REALstring s) { return s != nullptr ? qxjhost::Bytes(s) : ""; }

std::string TextView(REALstring s, uint32_t encoding) {
  if (s == nullptr) return "";
  const uint32_t label = qxjhost::Encoding(s);
  const std::string bytes = qxjhost::Bytes(s);
  if (label == kEncodingRawBytes && bytes.empty()) return "";
  if (encoding == kEncodingUTF16) {
    std::string units = Utf16Bytes(bytes, label);
    auto first_is = [&](uint16_t u) {
      uint16_t f;
      if (units.size() < 2) return false;
      std::memcpy(&f, units.data(), 2);
      return f == u;
    };
    if (first_is(0xFEFF)) units.erase(0, 2);
    if (first_is(0xFFFE)) units.erase(0, 2);
    return units;
  }
  std::string out;
  if (!qxjhost::Convert(bytes, SourceEncoding(label), encoding, &out))
    CannotConvert(SourceEncoding(label));
  return out;
}

std::u16string Units16(REALstring s) {
  const std::string bytes = TextView(s, kEncodingUTF16);
  std::u16string out(bytes.size() / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

}  // namespace qxjmodel
