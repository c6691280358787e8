// One pass over the ASCII form; unchanged runs are copied in one append each, so the
// output buffer (sized from the input, which it never outgrows) is written once.
#include "format/sql_boolean.h"

#include <array>
#include <cstdint>

#include "frame/growable_buffer.h"
#include "frame/text_view.h"

namespace {

constexpr std::array<bool, 256> MakeDelimiters() {
  std::array<bool, 256> t{};
  for (int c = 0x00; c <= 0x20; ++c) t[c] = true;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] = true;
  t['('] = t[')'] = t[','] = t[';'] = true;
  return t;
}
constexpr std::array<bool, 256> kDelimiter = MakeDelimiters();

bool IsDelimiter(char c) { return kDelimiter[static_cast<unsigned char>(c)]; }

// True when the `n` bytes at s spell the lower-case `word` once each byte has its
// 0x20 bit set, and the byte after them is a delimiter. The caller guarantees n + 1
// readable bytes.
bool IsWordAt(const char *s, const char *word, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) | 0x20) != static_cast<unsigned char>(word[i])) {
      return false;
    }
  }
  return IsDelimiter(s[n]);
}

}  // namespace

extern "C" {

REALstring SQLReplaceBooleanQXJ(REALstring SQL) {
  if (SQL == nullptr) return nullptr;
  qxj::rbText text(SQL);
  const char *s = text.ASCII();
  const int32_t n = text.ASCIILength();
  const int64_t capacity = static_cast<int64_t>(n) + 10;
  if (capacity > INT32_MAX) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(static_cast<int32_t>(capacity), kEncodingUTF8)) return nullptr;

  bool in_single = false;
  bool in_double = false;
  bool word_start = true;
  int32_t run = 0;  // first input byte not yet copied
  int32_t p = 0;
  while (p < n) {
    const char c = s[p];
    if (c == '"' && !in_single) {
      in_double = !in_double;
    } else if (c == '\'' && !in_double) {
      in_single = !in_single;
    }
    if (IsDelimiter(c)) {
      word_start = true;
      ++p;
      continue;
    }
    if (!in_single && !in_double && word_start) {
      const int32_t after = n - p - 1;  // bytes that follow c
      const char *digit = nullptr;
      int32_t word = 0;
      if (after >= 5 && IsWordAt(s + p, "false", 5)) {
        digit = "0";
        word = 5;
      } else if (after >= 4 && IsWordAt(s + p, "true", 4)) {
        digit = "1";
        word = 4;
      }
      if (digit != nullptr) {
        qxj::AddBinary(out, s + run, p - run);
        qxj::AddBinary(out, digit, 1);
        p += word;  // a delimiter, handled by the next round
        run = p;
        continue;
      }
    }
    word_start = false;
    ++p;
  }
  qxj::AddBinary(out, s + run, p - run);
  return out.Finish();
}

}  // extern "C"
