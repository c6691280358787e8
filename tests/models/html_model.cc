// HTML references, one unit at a time, with the names looked up in the caller's map.
#include "tests/models/html_model.h"

#include "abi/abi.h"
#include "tests/models/hex_model.h"

namespace qxjmodel {

std::string EncodeHtml(const std::u16string &units, const EntityNames &names) {
  // The map turned round, from unit to name. Where two names share a unit, the later one in map
  // order replaces the earlier.
  std::map<uint16_t, std::string> by_unit;
  for (const auto &[name, unit] : names)
    if (unit != 0x27) by_unit[unit] = std::string(name.begin(), name.end());
  std::string out;
  // Only the first unit is skipped; the same mark further on is an ordinary unit above 127, so
  // U+FEFF there becomes "&#65279;".
  size_t i = !units.empty() && (units[0] == 0xFEFF || units[0] == 0xFFFE) ? 1 : 0;
  for (; i < units.size(); ++i) {
    const uint16_t u = units[i];
    auto named = by_unit.find(u);
    if (u == 0x27) out += "&#39;";
    else if (named != by_unit.end()) out += "&" + named->second + ";";
    else if (u > 127) out += "&#" + std::to_string(u) + ";";
    else out += static_cast<char>(u);
  }
  return out;
}

std::u16string DecodeHtml(const std::u16string &units, const EntityNames &names,
                          bool *beyond_one_unit) {
  if (beyond_one_unit != nullptr) *beyond_one_unit = false;
  const size_t n = units.size();
  std::u16string out;
  for (size_t i = 0; i < n;) {
    if (units[i] != u'&' || i + 1 == n) {
      out += units[i++];
      continue;
    }
    // The nearest ";" decides, even when another "&" lies before it. In "&amp;" at i = 0, semi is
    // 4 and the body is units 1 to 3.
    size_t semi = i + 1;
    while (semi < n && units[semi] != u';') ++semi;
    size_t end, next;  // the body is units (i, end); the scan goes on at next
    // semi - i counts the "&" too, so 9 here means a body of eight units, the same limit as n - i
    // - 1 <= 8 for a body that runs to the end.
    if (semi < n && semi - i <= 9) {
      end = semi;
      next = semi + 1;
    } else if (semi == n && n - i - 1 <= 8) {
      end = n;
      next = n;
    } else {
      out += u'&';
      ++i;
      continue;
    }
    const std::u16string body = units.substr(i + 1, end - i - 1);
    bool found = false;
    if (!body.empty()) {
      auto named = names.find(body);
      if (named != names.end()) {
        out += static_cast<char16_t>(named->second);
        found = true;
      } else if (body.size() <= 6 && body[0] == u'#') {
        // Only a lower-case "x" selects hexadecimal. In "#X41" the "X" is no decimal digit, so the
        // number ends at once with value 0 and no reference is found.
        const bool hex = body.size() >= 2 && body[1] == u'x';
        // Six units leave at most five decimal or four hexadecimal digits, so the value cannot
        // overflow, and only a decimal such as "#65536" can pass 0xFFFF.
        int64_t value = 0;
        bool negative = false;
        for (size_t p = hex ? 2 : 1; p < body.size(); ++p) {
          const char16_t c = body[p];
          // The sign is noted and skipped wherever the loop meets it, so "#6-5" reads as 65 but is
          // refused as negative.
          if (c == u'-') {
            negative = true;
            continue;
          }
          const int digit = c < 128 ? HexDigitValue(static_cast<unsigned char>(c)) : -1;
          if (digit < 0 || (!hex && digit > 9)) break;
          value = value * (hex ? 16 : 10) + digit;
        }
        if (!negative && value > 0xFFFF && beyond_one_unit != nullptr) *beyond_one_unit = true;
        if (!negative && value >= 1 && value <= 0xFFFF) {
          out += static_cast<char16_t>(value);
          found = true;
        }
      }
    }
    // Output is not scanned again, so "&amp;lt;" gives "&lt;". On failure only the "&" is written
    // and the scan resumes right after it, which lets a reference inside the failed body still be
    // read, as in "&x&lt;".
    if (found) {
      i = next;
    } else {
      out += u'&';
      ++i;
    }
  }
  return out;
}

// Empty bytes are ready, provided the encoding is one of the four.
bool IsHtmlReady(uint32_t encoding, const std::string &bytes) {
  if (encoding != kEncodingMacRoman && encoding != kEncodingWindowsLatin1 &&
      encoding != kEncodingASCII && encoding != kEncodingUTF8)
    return false;
  for (char b : bytes) {
    const unsigned char c = static_cast<unsigned char>(b);
    if (c == 0 || c >= 0x80 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>')
      return false;
  }
  return true;
}

}  // namespace qxjmodel
