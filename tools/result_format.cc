// Result printing. Text labelled with a text encoding is shown as UTF-8; ASCII, raw
// and unknown labels show the stored bytes, since ASCII is already UTF-8 and high
// bytes under an ASCII label would otherwise turn into replacement characters.
#include "tools/result_format.h"

#include <cmath>
#include <cstdio>

namespace qxjtool {
namespace {

// Gives two uppercase digits per byte, high half first, so byte 0xAF becomes "AF". The loop
// variable is unsigned because a negative char would index outside kDigits.
std::string Hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char ch : bytes) {
    out += kDigits[ch >> 4];
    out += kDigits[ch & 15];
  }
  return out;
}

std::string LabelId(uint32_t enc) {
  char id[16];
  // Pads to four digits up to 0xFFFF and to eight above it: 0x100 gives "0x0100", 0x08000100 gives
  // "0x08000100". The longest form is ten characters, which fits id.
  std::snprintf(id, sizeof id, enc > 0xFFFF ? "0x%08X" : "0x%04X", static_cast<unsigned>(enc));
  return id;
}

// "utf8", or the id of an encoding without a name.
std::string LabelName(uint32_t enc) {
  const char *name = EncodingName(enc);
  return name != nullptr ? name : LabelId(enc);
}

std::string LabelLine(uint32_t enc) {
  const char *name = EncodingName(enc);
  return "encoding: " + LabelId(enc) + " " + (name ? name : "unknown") + "\n";
}

// What a string result reads as, before any newline.
std::string Shown(REALstring s) {
  // Both callers rule out a null string before they get here.
  const uint32_t enc = qxjhost::Encoding(s);
  const bool text = enc != kEncodingRawBytes && enc != kEncodingASCII && EncodingName(enc) != nullptr;
  return text ? qxjhost::ToUTF8(s) : qxjhost::Bytes(s);
}

std::string Number(const qxjhost::Value &v) {
  char text[40];
  switch (v.type) {
    case 'i': std::snprintf(text, sizeof text, "%d", v.i); break;
    // Seventeen significant digits let a double be read back exactly, at the price of 0.1 printing
    // as 0.10000000000000001.
    case 'd': std::snprintf(text, sizeof text, "%.17g", v.d); break;
    default: return v.b != 0 ? "true" : "false";
  }
  return text;
}

// Decodes each sequence into cp and then checks the value. E2 82 AC starts as 2, becomes 0x82,
// then 0x20AC, and passes. An empty string is valid.
bool ValidUTF8(const std::string &s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    // Starting at 0xC2 rejects C0 and C1, which could only begin overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // Rejects overlong forms, values above 0x10FFFF and surrogates: E0 80 80 decodes to 0, below
    // 0x800, and ED A0 80 to 0xD800.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// Bytes from 0x80 up pass through unchanged, so the output is valid UTF-8 only if the input is.
// JsonResult tests result text with ValidUTF8 first.
std::string JsonString(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string PlainResult(const CallOutcome &c, const OutputOptions &o) {
  if (!c.error.empty() || c.exception.has_value()) return std::string();
  const qxjhost::Value &r = c.result;
  const std::string end = o.raw ? "" : "\n";
  if (r.type != 's' && r.type != 'm') return Number(r) + "\n";
  std::string out;
  // Memory blocks and null strings have no encoding to name, so both get "none".
  if (o.label) out = r.type == 's' && r.s != nullptr ? LabelLine(qxjhost::Encoding(r.s))
                                                      : "encoding: none\n";
  // Testing both pointers relies on the one that does not match r.type being null.
  if (r.s == nullptr && r.m == nullptr) return out + (o.raw ? "" : "(nil)\n");
  // Hex and raw take the stored bytes; going through Shown could give the digits of converted text
  // instead.
  const std::string bytes = r.type == 'm' ? qxjhost::BlockBytes(r.m)
                            : o.hex || o.raw ? qxjhost::Bytes(r.s)
                                             : Shown(r.s);
  return out + (o.hex ? Hex(bytes) : bytes) + end;
}

std::string PlainException(const CallOutcome &c) {
  if (!c.exception.has_value()) return std::string();
  std::string text = "exception: " + c.exception->class_name;
  // An absent message leaves out the colon, while an empty one still prints ": ".
  if (c.exception->message.has_value()) text += ": " + *c.exception->message;
  return text + "\n";
}

std::string JsonResult(const CallOutcome &c, size_t line) {
  std::string out = "{\"line\":" + std::to_string(line);
  if (!c.declaration.name.empty()) out += ",\"method\":" + JsonString(c.declaration.name);
  // An error closes the object here, so type, result and imbalance are not written.
  if (!c.error.empty()) return out + ",\"error\":" + JsonString(c.error) + "}\n";
  const qxjhost::Value &r = c.result;
  static const char *const kTypes[] = {"string", "memoryblock", "integer", "double", "boolean"};
  // Positions here must match kTypes: 'i' is at 2, giving "integer". A type letter missing from
  // this string would index outside the table.
  const std::string letters = "smidb";
  out += ",\"type\":\"" + std::string(kTypes[letters.find(r.type)]) + "\"";
  if (c.exception.has_value()) {
    out += ",\"exception\":{\"class\":" + JsonString(c.exception->class_name) + ",\"message\":" +
           (c.exception->message ? JsonString(*c.exception->message) : "null") + "}";
  } else if (r.type == 's' || r.type == 'm') {
    if (r.type == 's') out += ",\"label\":" + (r.s ? JsonString(LabelName(qxjhost::Encoding(r.s))) : "null");
    if (r.s == nullptr && r.m == nullptr) {
      out += ",\"result\":null,\"hex\":null";
    } else {
      const std::string shown = r.type == 'm' ? qxjhost::BlockBytes(r.m) : Shown(r.s);
      const std::string stored = r.type == 'm' ? shown : qxjhost::Bytes(r.s);
      // JSON text cannot carry arbitrary bytes, so a result that is not valid UTF-8 becomes null
      // and "hex" still holds the stored bytes.
      out += ",\"result\":" + (ValidUTF8(shown) ? JsonString(shown) : "null");
      out += ",\"hex\":\"" + Hex(stored) + "\"";
    }
  } else if (r.type == 'd' && !std::isfinite(r.d)) {
    // JSON has no literal for infinity or NaN, so these are written as quoted strings.
    out += ",\"result\":" + JsonString(Number(r));
  } else {
    out += ",\"result\":" + Number(r);
  }
  if (!c.imbalance.empty()) out += ",\"imbalance\":" + JsonString(c.imbalance);
  return out + "}\n";
}

}  // namespace qxjtool
