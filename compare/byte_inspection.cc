// Counting, ASCII classification and byte-order marks over the bytes as stored.
#include "compare/byte_inspection.h"

#include <algorithm>
#include <cstring>

#include "compare/substring_kernels.h"
#include "frame/byte_view.h"
#include "frame/string_builder.h"

namespace qxj {
namespace {

using Byte = unsigned char;

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;

// Bytes of s equal to c, eight at a time: each word gets a zero byte where s matches,
// and the zero bytes are tallied per lane. A lane tally stays below 256 by summing
// the lanes every 255 words.
int64_t CountByte(const Byte *s, int64_t n, Byte c) {
  const uint64_t pattern = kOnes * c;
  int64_t count = 0;
  int64_t i = 0;
  while (n - i >= 8) {
    const int64_t words = std::min<int64_t>((n - i) / 8, 255);
    uint64_t lanes = 0;
    for (int64_t w = 0; w < words; ++w, i += 8) {
      uint64_t x;
      std::memcpy(&x, s + i, 8);
      x ^= pattern;
      // The high bit of each byte of `nonzero` is set exactly when that byte of x is not 0.
      const uint64_t nonzero = ((x & kLow7) + kLow7) | x;
      lanes += (~nonzero >> 7) & kOnes;
    }
    const uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
    count += static_cast<int64_t>((pairs * 0x0001000100010001ULL) >> 48);
  }
  for (; i < n; ++i) count += s[i] == c;
  return count;
}

bool AllInRange(const Byte *s, int32_t n, Byte lo, Byte hi) {
  const Byte span = static_cast<Byte>(hi - lo);
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<Byte>(s[i] - lo) > span) return false;
  }
  return true;
}

struct Marker {
  Byte bytes[4];
  int32_t length;
  uint32_t encoding;
};

// Indexed by kind; kinds 2 and 5 are the same marks as 4 and 7.
constexpr Marker kMarkers[8] = {
    {{0, 0, 0, 0}, 0, 0},
    {{0xEF, 0xBB, 0xBF, 0}, 3, kEncodingUTF8},
    {{0xFF, 0xFE, 0, 0}, 2, kEncodingUTF16},
    {{0xFE, 0xFF, 0, 0}, 2, kEncodingUTF16},
    {{0xFF, 0xFE, 0, 0}, 2, kEncodingUTF16},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, kEncodingUTF32},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, kEncodingUTF32},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, kEncodingUTF32},
};

bool StartsWith(const rbData &v, const Marker &mark) {
  return v.length() >= mark.length && std::memcmp(v.data(), mark.bytes, mark.length) == 0;
}

}  // namespace
}  // namespace qxj

extern "C" {

int32_t CountOccurancesQXJ(REALstring s, REALstring find) {
  if (find == nullptr) return 0;
  const qxj::rbData needle(find);
  const qxj::rbData haystack(s);
  const int64_t m = needle.empty() ? 0 : needle.length();
  const int64_t n = haystack.empty() ? 0 : haystack.length();
  if (m == 0 || m > n) return 0;
  const int64_t count = m == 1 ? qxj::CountByte(haystack.data(), n, needle.data()[0])
                               : qxj::CountOccurrences(haystack.data(), static_cast<int32_t>(n),
                                                         needle.data(), static_cast<int32_t>(m));
  return static_cast<int32_t>(count);
}

unsigned char IsASCIIString2(REALstring s, int32_t mode) {
  if (mode < 0 || mode > 2) return 0;
  const qxj::rbData v(s);
  if (v.empty()) return 0;
  static constexpr unsigned char kLow[3] = {0x00, 0x20, 0x20};
  static constexpr unsigned char kHigh[3] = {0x7F, 0x7F, 0xFF};
  return qxj::AllInRange(v.data(), v.length(), kLow[mode], kHigh[mode]) ? 1 : 0;
}

unsigned char IsASCIIString1(REALstring s) { return IsASCIIString2(s, 0); }

int32_t DetectUnicodeMarkers(REALstring s) {
  const qxj::rbData v(s);
  if (v.empty()) return 0;
  // The UTF-32 little-endian mark comes before the UTF-16 one it begins with.
  static constexpr int32_t kOrder[] = {7, 6, 1, 4, 3};
  for (int32_t kind : kOrder) {
    if (qxj::StartsWith(v, qxj::kMarkers[kind])) return kind;
  }
  return 0;
}

REALstring GetUnicodeMarkers(int32_t kind) {
  if (kind < 1 || kind > 7) return nullptr;
  const qxj::Marker &mark = qxj::kMarkers[kind];
  return qxj::BuildHostString(mark.bytes, mark.length, mark.encoding);
}

}  // extern "C"
