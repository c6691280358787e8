// One pass over the UTF-8 form, a block of 64 bytes at a time; unchanged runs are
// copied whole, so the output buffer (sized from the input, which it never outgrows)
// is written once.
#include "format/sql_boolean.h"

#include <array>
#include <bit>
#include <cstdint>

#include "format/byte_class_kernels.h"
#include "frame/buffer_writer.h"
#include "frame/growable_buffer.h"
#include "frame/host_api.h"
#include "frame/limits.h"
#include "frame/text_view.h"
#include "simd/ascii_bytes.h"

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

bool IsAsciiLabelled(REALstring s) {
  return qxj::host::GetStringEncoding(s, kEncodingUTF8) == kEncodingASCII;
}

using Masks = qxj::SqlBlockMasks;

// Masks of the len (1 to 64) bytes at s, bit k for byte k.
Masks Classify(const char *s, int32_t len) {
  return qxj::ClassifySqlBlockWith(qxj::BestSimdLevel(),
                                   reinterpret_cast<const unsigned char *>(s), len);
}

// Bits from..to-1 (0 <= from <= to <= 64).
uint64_t Bits(int from, int to) {
  const uint64_t below_to = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  const uint64_t below_from = from >= 64 ? ~uint64_t{0} : (uint64_t{1} << from) - 1;
  return below_to & ~below_from;
}

// The bytes of a block that lie inside quotes, given the block's quote characters
// and the quote open at its start (*quote, 0 for none), which is updated to the one
// open at its end. A quote character inside the other kind of quote is ordinary.
uint64_t QuotedBytes(const char *s, uint64_t quotes, char *quote) {
  uint64_t inside = 0;
  int from = 0;  // first byte inside the open quote
  while (quotes != 0) {
    const int k = std::countr_zero(quotes);
    quotes &= quotes - 1;
    if (*quote == 0) {
      *quote = s[k];
      from = k + 1;
    } else if (s[k] == *quote) {
      inside |= Bits(from, k);
      *quote = 0;
    }
  }
  if (*quote != 0) inside |= Bits(from, 64);
  return inside;
}

}  // namespace

extern "C" {

REALstring SQLReplaceBooleanQXJ(REALstring SQL) {
  if (SQL == nullptr) return nullptr;
  qxj::rbText text(SQL);
  // The UTF-8 form keeps every character: its multi-byte sequences are made of bytes
  // 0x80-0xFF, delimiters all, so they never join or split a word, and they are copied
  // as they stand. ASCII-labelled text of 7-bit bytes is its own UTF-8 form, read as
  // stored rather than converted.
  const char *s = nullptr;
  int32_t n = 0;
  if (IsAsciiLabelled(SQL)) {
    s = text.ASCII();
    n = text.ASCIILength();
    if (!qxj::IsAsciiBytes(reinterpret_cast<const unsigned char *>(s), n)) s = nullptr;
  }
  if (s == nullptr) {
    s = text.UTF8();
    n = text.UTF8Length();
  }
  const int64_t capacity = static_cast<int64_t>(n) + qxj::kRewriteSlack;
  if (capacity > qxj::kMaxAllocation) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(static_cast<int32_t>(capacity), kEncodingUTF8)) return nullptr;

  // The text is read 64 bytes at a time as bit masks: delimiters, quote characters,
  // and the letters t and f that might begin a word. Word starts are the bytes after
  // a delimiter; those outside quotes and holding t or f are the only places a word
  // can be replaced, and everything between replacements is copied as it stands.
  // The output never outgrows the starting capacity, so it is written straight into
  // the buffer; should a piece not fit, it goes through the appends.
  char *tail = qxj::LockTail(out);
  const int64_t room = qxj::AsciiRoom(out);
  int64_t written = 0;
  auto emit = [&](const char *bytes, int64_t k) {
    if (tail != nullptr && written + k <= room) {
      qxj::CopyBytes(tail + written, bytes, k);
      written += k;
      return;
    }
    if (tail != nullptr) qxj::UnlockTail(out, written);
    tail = nullptr;
    qxj::AppendBytes(out, bytes, k);
  };
  char quote = 0;                // the quote character of the part being read, or 0
  bool after_delimiter = true;   // the first byte counts as a word start
  int32_t run = 0;               // first input byte not yet copied
  // Block starts are 64-bit: after the last block of a text within 64 bytes of the
  // size limit, the next start would pass the largest 32-bit value.
  for (int64_t base = 0; base < n; base += 64) {
    const int32_t len = static_cast<int32_t>(n - base < 64 ? n - base : 64);
    const Masks m = Classify(s + base, len);
    uint64_t starts = ((m.delimiters << 1) | (after_delimiter ? 1 : 0)) & ~m.delimiters;
    after_delimiter = ((m.delimiters >> (len - 1)) & 1) != 0;
    uint64_t candidates = starts & m.letters;
    if (m.quotes != 0 || quote != 0) {
      candidates &= ~QuotedBytes(s + base, m.quotes, &quote);
    }
    while (candidates != 0) {
      const int32_t p = static_cast<int32_t>(base + std::countr_zero(candidates));
      candidates &= candidates - 1;
      const int32_t after = n - p - 1;  // bytes that follow the candidate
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
        emit(s + run, p - run);
        emit(digit, 1);
        run = p + word;  // the delimiter after the word is copied with the next run
      }
    }
  }
  emit(s + run, n - run);
  if (tail != nullptr) qxj::UnlockTail(out, written);
  return out.Finish();
}

}  // extern "C"
