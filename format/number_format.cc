// Number texts are formatted with std::to_chars, which writes exactly what printf
// writes in the C locale but never consults the process locale (a host that sets a
// locale with a decimal comma would otherwise break the trimming below), and works in
// caller-sized stack buffers without allocating.
#include "format/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "frame/string_builder.h"

namespace {

// The exact decimal expansion of any double has at most 767 significant digits, so
// from 766 decimals on more precision only appends zeros. Formatting with at most
// kExactDecimals decimals therefore gives the same leading characters as any larger
// count, and bounds the work of a huge `digits`.
constexpr int kExactDecimals = 800;
// Sign, leading digit, point, decimals, "e+308".
constexpr int kScientificBuffer = kExactDecimals + 16;
// Longest scientific text returned: a 499-byte buffer with its terminator.
constexpr int kScientificCut = 498;

// Sign, 309 integer digits, point, 99 decimals: 410; the rest is headroom.
constexpr int kFixedBuffer = 500;
constexpr int kFixedDecimals = 99;
// Characters kept by the trimming, counting the non-zero ones before the point.
constexpr int kKeptCharacters = 15;

constexpr char kNaN[] = "nan";

REALstring AsciiResult(const char *text, int32_t length) {
  return qxj::BuildHostString(text, length, kEncodingASCII);
}

// Trims the 99-decimal text in place; returns its new length.
int32_t TrimDecimalText(char *text, int32_t length) {
  // Zeros go one at a time while the two last characters are zeros; where the nine
  // last are, the next eight steps would all take one, so they go together.
  static constexpr char kEightZeros[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  while (length >= 11 && text[length - 1] == '0' &&
         std::memcmp(text + length - 9, kEightZeros, 8) == 0)
    length -= 8;
  while (length >= 4 && text[length - 1] == '0' && text[length - 2] == '0') --length;

  const char *point = static_cast<const char *>(std::memchr(text, '.', length));
  if (point != nullptr) {
    const int32_t dot = static_cast<int32_t>(point - text);
    // Counting stops at the limit: past it, only the integer part is kept, however
    // many more digits it has (a large number has over 300).
    int32_t counted = 0;
    for (int32_t i = 0; i < dot && counted < kKeptCharacters; ++i) {
      if (text[i] != '0') ++counted;
    }
    if (counted >= kKeptCharacters) {
      length = dot;
    } else {
      // Zeros right after the point are free: 1e-5 keeps all of 0.00001.
      int32_t first = dot + 1;
      while (first < length && text[first] == '0') ++first;
      const int32_t end = first + (kKeptCharacters - counted);
      if (end < length) length = end;
    }
  }

  while (length >= 4 && text[length - 1] == text[length - 2]) --length;
  return length;
}

}  // namespace

extern "C" {

REALstring ScientificStrQXJ(double d, int32_t digits) {
  if (std::isnan(d)) return AsciiResult(kNaN, sizeof kNaN - 1);
  // A negative count would make no valid conversion; it formats with no decimals.
  const int precision = digits < 0 ? 0 : digits > kExactDecimals ? kExactDecimals : digits;
  char text[kScientificBuffer];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, precision);
  if (r.ec != std::errc()) return nullptr;
  int32_t length = static_cast<int32_t>(r.ptr - text);
  if (length > kScientificCut) length = kScientificCut;
  return AsciiResult(text, length);
}

REALstring StrQXJ(double d) {
  if (std::isnan(d)) return AsciiResult(kNaN, sizeof kNaN - 1);
  char text[kFixedBuffer];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, kFixedDecimals);
  if (r.ec != std::errc()) return nullptr;
  const int32_t length = TrimDecimalText(text, static_cast<int32_t>(r.ptr - text));
  return AsciiResult(text, length);
}

}  // extern "C"
