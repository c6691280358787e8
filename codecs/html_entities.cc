// HTML character references: encoder, decoder and readiness test.
#include "codecs/html_entities.h"

#include "codecs/html_entity_table.h"
#include "frame/byte_view.h"
#include "frame/growable_buffer.h"
#include "frame/text_view.h"
#include "plugin/host_api.h"

namespace {

// Both codecs start with room for two bytes per input unit plus this much: enough for
// any decoding and for encodings of mostly ASCII text.
constexpr int64_t kInitialSlack = 4096;
constexpr int64_t kMaxInitialCapacity = 0x7FFFFFFF;

constexpr uint16_t kAmpersand = '&';
constexpr uint16_t kSemicolon = ';';
// Numeric references are short: "#" and five decimal digits, or "#x" and four hex
// digits, is as much as one UTF-16 unit needs.
constexpr int32_t kLongestNumericBody = 6;

// The starting capacity for n units, or -1 when it would not fit a buffer.
int32_t InitialCapacity(int32_t n) {
  const int64_t capacity = 2 * static_cast<int64_t>(n) + kInitialSlack;
  return capacity > kMaxInitialCapacity ? -1 : static_cast<int32_t>(capacity);
}

// "#" and the decimal digits of `value`, zero-terminated, as an entity name.
void DecimalName(uint16_t value, char (&name)[8]) {
  char digits[5];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  int at = 0;
  name[at++] = '#';
  while (count > 0) name[at++] = digits[--count];
  name[at] = '\0';
}

int DigitValue(uint16_t unit, bool hex) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (hex && unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  if (hex && unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  return -1;
}

// The unit named by a numeric body ("#65", "#x41", "#65abc"), or 0 when the body does
// not name one: no number, a '-' anywhere in it, or a value beyond one UTF-16 unit.
uint16_t NumericReference(const uint16_t *body, int32_t length) {
  if (length < 1 || length > kLongestNumericBody || body[0] != '#') return 0;
  const bool hex = length >= 2 && body[1] == 'x';
  int32_t value = 0;
  bool negative = false;
  for (int32_t i = hex ? 2 : 1; i < length; ++i) {
    if (body[i] == '-') {
      negative = true;
      continue;
    }
    const int digit = DigitValue(body[i], hex);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + digit;  // at most five digits: no overflow
  }
  if (negative || value < 1 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// Length of the body of a would-be reference whose '&' is at `amp` (not the last
// unit), and whether a ';' closes it; -1 when there is no body to look up.
int32_t ReferenceBody(const uint16_t *units, int32_t n, int32_t amp, bool *closed) {
  const int32_t last = amp + qxj::kLongestEscapeName + 1;  // where the ';' may lie at most
  for (int32_t i = amp + 1; i < n && i <= last; ++i) {
    if (units[i] == kSemicolon) {
      *closed = true;
      return i - amp - 1 > 0 ? i - amp - 1 : -1;
    }
  }
  *closed = false;
  const int32_t rest = n - amp - 1;
  return rest <= qxj::kLongestEscapeName ? rest : -1;
}

}  // namespace

extern "C" {

REALstring EncodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(capacity, kEncodingASCII)) return nullptr;

  const int32_t start = (units[0] == 0xFEFF || units[0] == 0xFFFE) ? 1 : 0;
  for (int32_t i = start; i < n && out.handle != nullptr; ++i) {
    const uint16_t u = units[i];
    if (u == '\'') {
      // HTML 4 has no name for the apostrophe, so it is always written as a number.
      qxj::Add(out, "#39");
    } else if (const qxj::EscapeCode *row = qxj::EscapeCodeForUnit(u)) {
      qxj::Add(out, row->name);
    } else if (u > 127) {
      char name[8];
      DecimalName(u, name);
      qxj::Add(out, name);
    } else {
      const char byte = static_cast<char>(u);
      qxj::AddBinary(out, &byte, 1);
    }
  }
  return out.Finish();
}

REALstring DecodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  qxj::UnicodeStringHandle out;
  if (!out.Create(capacity)) return nullptr;

  int32_t i = 0;
  while (i < n && out.handle != nullptr) {
    if (units[i] != kAmpersand || i == n - 1) {
      qxj::Add(out, units[i]);
      ++i;
      continue;
    }
    bool closed = false;
    const int32_t length = ReferenceBody(units, n, i, &closed);
    if (length > 0) {
      const uint16_t *body = units + i + 1;
      uint16_t unit = 0;
      if (const qxj::EscapeCode *row = qxj::EscapeCodeForName(body, length)) {
        unit = static_cast<uint16_t>(row->code);
      } else {
        unit = NumericReference(body, length);
      }
      if (unit != 0) {
        qxj::Add(out, unit);
        i += 1 + length + (closed ? 1 : 0);
        continue;
      }
    }
    // Not a reference: the '&' stands for itself and the rest is read as text.
    qxj::Add(out, kAmpersand);
    ++i;
  }
  return out.Finish();
}

unsigned char StringIsHTMLready(REALstring s) {
  if (s == nullptr) return 1;
  if (REALGetStringEncodingFn encoding_of = qxj::host::REALGetStringEncoding()) {
    switch (encoding_of(s)) {
      case kEncodingMacRoman:
      case kEncodingWindowsLatin1:
      case kEncodingASCII:
      case kEncodingUTF8:
        break;
      default:
        return 0;
    }
  }
  const qxj::rbData bytes(s);
  const unsigned char *data = bytes.data();
  for (int32_t i = 0; i < bytes.length(); ++i) {
    switch (data[i]) {
      case 0x00:
      case '"':
      case '&':
      case '\'':
      case '<':
      case '>':
        return 0;
      default:
        if (data[i] >= 0x80) return 0;
    }
  }
  return 1;
}

}  // extern "C"
