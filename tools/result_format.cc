// Result printing. Text labelled with a text encoding is shown as UTF-8; ASCII, raw
// and unknown labels show the stored bytes, since ASCII is already UTF-8 and high
// bytes under an ASCII label would otherwise turn into replacement characters.
#include "tools/result_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// "encoding: 0x0100 utf16", without a newline. A memory block has no encoding and says
// so; "none" is a nil string's.
std::string LabelText(const qxjhost::Value &r) {
  if (r.type == 'm') return "encoding: memoryblock";
  if (r.s == nullptr) return "encoding: none";
  const uint32_t enc = qxjhost::Encoding(r.s);
  const char *name = EncodingName(enc);
  return "encoding: " + LabelId(enc) + " " + (name ? name : "unknown");
}

#if defined(__APPLE__)
// Older macOS C++ runtimes lack to_chars for doubles: the fewest digits that read back,
// laid out as to_chars lays them out (fixed, unless scientific is shorter).
std::string Shortest(double d) {
  char text[48];
  if (!std::isfinite(d)) {
    std::snprintf(text, sizeof text, "%g", d);
    return text;
  }
  int p = 1;
  for (; p < 17; ++p) {
    std::snprintf(text, sizeof text, "%.*e", p - 1, d);
    if (std::strtod(text, nullptr) == d) break;
  }
  std::snprintf(text, sizeof text, "%.*e", p - 1, d);
  std::string s = text;
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  const size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  std::string fixed;
  if (exponent >= n - 1) {
    // A whole number in fixed form is written exactly, as to_chars writes it.
    char whole[320];  // the largest double has 309 digits
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(d));
    fixed = whole;
  } else if (exponent >= 0) fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  else fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  char power[16];
  std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  const std::string scientific = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + power;
  return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}
#else
std::string Shortest(double d) {
  char text[48];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, d);
  return std::string(text, r.ptr);
}
#endif

// What a string result reads as, before any newline.
std::string Shown(REALstring s) {
  // Both callers rule out a null string before they get here.
  const uint32_t enc = qxjhost::Encoding(s);
  const bool text = enc != kEncodingRawBytes && enc != kEncodingASCII && EncodingName(enc) != nullptr;
  return text ? qxjhost::ToUTF8(s) : qxjhost::Bytes(s);
}

std::string Number(const qxjhost::Value &v, const OutputOptions &o) {
  switch (v.type) {
    case 'i': return std::to_string(v.i);
    case 'd': return DoubleText(v.d, o.full_digits);
    default: return v.b != 0 ? "true" : "false";
  }
}

std::string JsonString(std::string_view s) {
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

// The result's text as call prints it, without label or newline.
std::string ResultText(const qxjhost::Value &r, const OutputOptions &o) {
  if (r.type != 's' && r.type != 'm') return Number(r, o);
  if (r.s == nullptr && r.m == nullptr) return o.raw ? "" : "(nil)";
  const std::string bytes = r.type == 'm' ? qxjhost::BlockBytes(r.m)
                            : o.hex || o.raw ? qxjhost::Bytes(r.s)
                                             : Shown(r.s);
  return o.hex ? Hex(bytes) : bytes;
}

}  // namespace

std::string JsonText(std::string_view text) { return JsonString(text); }

std::string DoubleText(double d, bool full_digits) {
  if (!full_digits) return Shortest(d);
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

std::string OneLine(std::string_view text) {
  bool plain = text.substr(0, 2) != "$'";
  for (unsigned char c : text) plain = plain && c >= 0x20 && c != 0x7F;
  if (plain) return std::string(text);
  std::string out = "$'";
  for (unsigned char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\x%02X", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "'";
}

std::string PlainResult(const CallOutcome &c, const OutputOptions &o) {
  if (!c.error.empty() || c.exception.has_value()) return std::string();
  const qxjhost::Value &r = c.result;
  const bool bytes = r.type == 's' || r.type == 'm';
  std::string out;
  if (o.label && bytes) out = LabelText(r) + "\n";
  return out + ResultText(r, o) + (o.raw && bytes ? "" : "\n");
}

std::string BatchResult(const CallOutcome &c, const OutputOptions &o) {
  if (!c.error.empty() || c.exception.has_value()) return std::string();
  const qxjhost::Value &r = c.result;
  std::string out;
  if (o.label && (r.type == 's' || r.type == 'm')) out = LabelText(r) + "\t";
  OutputOptions plain = o;
  plain.raw = false;
  return out + OneLine(ResultText(r, plain)) + "\n";
}

std::string PlainException(const CallOutcome &c) {
  if (!c.exception.has_value()) return std::string();
  std::string text = "exception: " + c.exception->class_name;
  // An absent message leaves out the colon, while an empty one still prints ": ".
  if (c.exception->message.has_value()) text += ": " + *c.exception->message;
  return text + "\n";
}

std::string JsonResult(const CallOutcome &c, size_t line, const OutputOptions &o) {
  std::string out = "{\"line\":" + std::to_string(line);
  if (!c.declaration.name.empty()) out += ",\"method\":" + JsonString(c.declaration.name);
  if (!c.error.empty()) return out + ",\"error\":" + JsonString(c.error) + "}\n";
  const qxjhost::Value &r = c.result;
  static const char *const kTypes[] = {"string", "memoryblock", "integer", "double", "boolean"};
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
      out += ",\"result\":" + (IsValidUTF8(shown) ? JsonString(shown) : "null");
      out += ",\"hex\":\"" + Hex(stored) + "\"";
    }
  } else if (r.type == 'd' && !std::isfinite(r.d)) {
    out += ",\"result\":" + JsonString(Number(r, o));
  } else {
    out += ",\"result\":" + Number(r, o);
  }
  if (!c.imbalance.empty()) out += ",\"imbalance\":" + JsonString(c.imbalance);
  return out + "}\n";
}

}  // namespace qxjtool
