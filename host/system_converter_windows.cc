// The Windows converter. Windows has no iconv; the four single-byte charsets are read
// through the system's code pages (Mac Roman 10000, Latin-1 28591, Windows-1252 1252,
// ASCII 20127), once per process, into a table of what each byte means, and encoding is
// that table read backwards. The Unicode forms take the hand-written paths, with UTF-32
// code points in between. WideCharToMultiByte is not used for encoding: it maps
// characters a code page lacks to look-alikes ("best fit") and each half of a surrogate
// pair to its own "?", where iconv, and so every result the tests expect, has one "?".
#if defined(_WIN32)

#include "host/windows_api.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/abi.h"
#include "host/system_converter.h"
#include "host/utf_transcode.h"

namespace qxjhost {
namespace {

constexpr uint32_t kMalformed = 0xFFFFFFFFu;
constexpr uint32_t kReplacement = 0xFFFD;

struct Override {
  unsigned char byte;
  uint32_t code_point;  // kMalformed: the byte means nothing
};

// Where the system's tables read a byte otherwise than glibc's iconv, whose readings
// every stored text and every expected result of the tests rest on. Mac Roman: Windows
// has OHM SIGN for 0xBD and INCREMENT for 0xC6 where iconv has the Greek capitals, and
// U+F8FF (or nothing) for the Apple logo at 0xF0 where iconv has U+E01E; older tables
// give 0xDB as CURRENCY SIGN, iconv the euro.
constexpr Override kMacRomanOverrides[] = {
    {0xBD, 0x03A9}, {0xC6, 0x0394}, {0xDB, 0x20AC}, {0xF0, 0xE01E}};
// Windows-1252: Windows reads the five undefined bytes as C1 controls, iconv as
// malformed.
constexpr Override kWindows1252Overrides[] = {
    {0x81, kMalformed}, {0x8D, kMalformed}, {0x8F, kMalformed},
    {0x90, kMalformed}, {0x9D, kMalformed}};

// A single-byte charset: what each byte reads as, and the way back.
struct ByteCharset {
  bool available = false;  // the system has the code page
  std::array<uint32_t, 256> decode{};
  std::array<int16_t, 256> encode_low{};                   // code points below 256; -1: none
  std::vector<std::pair<uint32_t, unsigned char>> encode;  // the rest, by code point

  int Encode(uint32_t cp) const {
    if (cp < 256) return encode_low[cp];
    auto it = std::lower_bound(encode.begin(), encode.end(), std::make_pair(cp, (unsigned char)0));
    return it != encode.end() && it->first == cp ? it->second : -1;
  }
};

// `defined_below`: bytes from here up are malformed whatever the code page says
// (ASCII's code page reads them without their top bit).
ByteCharset Build(UINT code_page, int defined_below, const Override *overrides, int count) {
  ByteCharset c;
  c.available = true;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t unit = 0;
    uint32_t cp = kMalformed;
    if (b < defined_below) {
      if (MultiByteToWideChar(code_page, 0, &byte, 1, &unit, 1) == 1) {
        if (unit < 0xD800 || unit > 0xDFFF) cp = unit;
      } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
        c.available = false;  // no such code page here
      }
    }
    c.decode[b] = cp;
  }
  for (int i = 0; i < count; ++i) c.decode[overrides[i].byte] = overrides[i].code_point;
  c.encode_low.fill(-1);
  for (int b = 255; b >= 0; --b) {  // downwards, so the lowest byte wins a tie
    const uint32_t cp = c.decode[b];
    if (cp == kMalformed) continue;
    if (cp < 256) {
      c.encode_low[cp] = static_cast<int16_t>(b);
    } else {
      auto it = std::find_if(c.encode.begin(), c.encode.end(),
                             [cp](const auto &e) { return e.first == cp; });
      if (it != c.encode.end()) it->second = static_cast<unsigned char>(b);
      else c.encode.emplace_back(cp, static_cast<unsigned char>(b));
    }
  }
  std::sort(c.encode.begin(), c.encode.end());
  return c;
}

enum Table { kMacRoman, kLatin1, kWindows1252, kAscii, kTableCount };

const ByteCharset &Charset(Table t) {
  static const std::array<ByteCharset, kTableCount> tables = {
      Build(10000, 256, kMacRomanOverrides, 4),
      Build(28591, 256, nullptr, 0),
      Build(1252, 256, kWindows1252Overrides, 5),
      Build(20127, 0x80, nullptr, 0),
  };
  return tables[t];
}

// The table of a single-byte encoding; nullptr for the Unicode forms. RawBytes is read
// as Mac Roman.
const ByteCharset *SingleByte(uint32_t encoding) {
  switch (encoding) {
    case kEncodingRawBytes:
    case kEncodingMacRoman: return &Charset(kMacRoman);
    case kEncodingLatin1: return &Charset(kLatin1);
    case kEncodingWindowsLatin1: return &Charset(kWindows1252);
    case kEncodingASCII: return &Charset(kAscii);
    default: return nullptr;
  }
}

bool Unicode(uint32_t encoding) {
  return encoding == kEncodingUTF8 || encoding == kEncodingUTF16 || encoding == kEncodingUTF32;
}

// The source as UTF-32 code points in host order; false when they could not be held.
bool Decode(std::string_view bytes, uint32_t from, const ByteCharset *table, std::string *cps) {
  cps->clear();
  // At most four bytes per source byte, counted in 64 bits for a 32-bit size_t.
  if (static_cast<uint64_t>(bytes.size()) * 4 > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  if (table != nullptr) {
    cps->resize(bytes.size() * 4);
    char *o = cps->data();
    for (unsigned char b : bytes) {
      const uint32_t cp = table->decode[b] == kMalformed ? kReplacement : table->decode[b];
      std::memcpy(o, &cp, 4);
      o += 4;
    }
  } else if (from == kEncodingUTF32) {
    // Checked here rather than copied: surrogates and values past U+10FFFF are
    // malformed, and so is a partial unit at the end.
    cps->resize((bytes.size() + 3) / 4 * 4);
    char *o = cps->data();
    for (size_t i = 0; i < bytes.size(); i += 4, o += 4) {
      uint32_t u = kReplacement;
      if (bytes.size() - i >= 4) {
        std::memcpy(&u, bytes.data() + i, 4);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = kReplacement;
      }
      std::memcpy(o, &u, 4);
    }
  } else {
    return HandTranscode(bytes, from, kEncodingUTF32, cps);
  }
  return true;
}

bool Encode(const std::string &cps, uint32_t to, const ByteCharset *table, std::string *out) {
  if (table == nullptr) {
    if (to != kEncodingUTF32) return HandTranscode(cps, kEncodingUTF32, to, out);
    *out = cps;
    return true;
  }
  out->clear();
  out->reserve(cps.size() / 4);
  for (size_t i = 0; i + 4 <= cps.size(); i += 4) {
    uint32_t cp;
    std::memcpy(&cp, cps.data() + i, 4);
    if ((cp >> 7) == (0xE0000u >> 7)) continue;  // tag characters vanish, as in iconv
    const int b = table->Encode(cp);
    out->push_back(b >= 0 ? static_cast<char>(b) : '?');
  }
  return true;
}

}  // namespace

bool ConvertThroughSystem(std::string_view bytes, uint32_t from, uint32_t to,
                          std::string *out) {
  out->clear();
  const ByteCharset *source = SingleByte(from);
  const ByteCharset *target = SingleByte(to);
  if ((source == nullptr && !Unicode(from)) || (target == nullptr && !Unicode(to)))
    return false;
  // Nothing to convert: the bytes are already in the target form.
  if (from == to || to == kEncodingRawBytes ||
      (from == kEncodingRawBytes && to == kEncodingMacRoman)) {
    out->assign(bytes);
    return true;
  }
  if (HandTranscodes(from, to)) return HandTranscode(bytes, from, to, out);
  if ((source != nullptr && !source->available) || (target != nullptr && !target->available))
    return false;
  std::string cps;
  return Decode(bytes, from, source, &cps) && Encode(cps, to, target, out);
}

}  // namespace qxjhost

#endif  // _WIN32
