// Counting, the ASCII test and byte-order marks, by direct comparison.
#include "tests/models/byte_inspection_model.h"

namespace qxjmodel {

namespace {

const std::string kUtf8Mark("\xEF\xBB\xBF", 3);
const std::string kUtf16BeMark("\xFE\xFF", 2);
const std::string kUtf16LeMark("\xFF\xFE", 2);
// The length is explicit because a constructor given only the pointer would stop at the first zero
// byte.
const std::string kUtf32BeMark("\x00\x00\xFE\xFF", 4);
const std::string kUtf32LeMark("\xFF\xFE\x00\x00", 4);

}  // namespace

// Matches do not overlap: after a hit the scan resumes behind it, so "aa" is found once in "aaa"
// and twice in "aaaa".
int32_t CountOccurrences(const std::string &bytes, const std::string &pattern) {
  if (pattern.empty()) return 0;
  int32_t count = 0;
  size_t i = 0;
  while (i + pattern.size() <= bytes.size()) {
    if (bytes.compare(i, pattern.size(), pattern) == 0) {
      ++count;
      i += pattern.size();
    } else {
      ++i;
    }
  }
  return count;
}

bool IsAsciiString(const std::string &bytes, int32_t mode) {
  if (bytes.empty() || mode < 0 || mode > 2) return false;
  for (char b : bytes) {
    const unsigned char c = static_cast<unsigned char>(b);
    // Mode 0 sets only the upper limit 0x7F, mode 1 adds the lower limit 0x20, and mode 2 keeps
    // just the lower one.
    const bool ok = mode == 0 ? c <= 0x7F : mode == 1 ? c >= 0x20 && c <= 0x7F : c >= 0x20;
    if (!ok) return false;
  }
  return true;
}

int32_t DetectUnicodeMarker(const std::string &bytes) {
  // compare shortens the range to the bytes present, so input shorter than a mark is simply
  // unequal.
  auto starts = [&](const std::string &mark) { return bytes.compare(0, mark.size(), mark) == 0; };
  // The UTF-32 LE mark begins with the UTF-16 LE one, so the longer marks go first.
  if (starts(kUtf32LeMark)) return 7;
  if (starts(kUtf32BeMark)) return 6;
  if (starts(kUtf8Mark)) return 1;
  if (starts(kUtf16LeMark)) return 4;
  if (starts(kUtf16BeMark)) return 3;
  return 0;
}

std::optional<std::string> UnicodeMarker(int32_t kind) {
  switch (kind) {
    case 1: return kUtf8Mark;
    case 3: return kUtf16BeMark;
    // Kinds 2 and 5 share the marks of 4 and 7; detection returns only 4 and 7.
    case 2: case 4: return kUtf16LeMark;
    case 6: return kUtf32BeMark;
    case 5: case 7: return kUtf32LeMark;
    default: return std::nullopt;
  }
}

}  // namespace qxjmodel
