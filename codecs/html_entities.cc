// HTML character references: encoder, decoder and readiness test.
#include "codecs/html_entities.h"

#include <cstring>

#include "codecs/entity_append.h"
#include "codecs/html_encode_kernels.h"
#include "codecs/html_entity_table.h"
#include "codecs/html_references.h"
#include "codecs/html_scan_kernels.h"
#include "frame/buffer_writer.h"
#include "frame/byte_view.h"
#include "frame/growable_buffer.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"
#include "frame/host_api.h"
#include "simd/utf16_to_utf8.h"
#include "simd/utf_character.h"

namespace {


constexpr uint16_t kAmpersand = '&';

// The starting capacity for n units, or -1 when it would not fit a buffer.
int32_t InitialCapacity(int32_t n) {
  const int64_t capacity = 2 * static_cast<int64_t>(n) + qxj::kHTMLInitialSlack;
  return capacity > qxj::kMaxAllocation ? -1 : static_cast<int32_t>(capacity);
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

// The longest text one unit encodes to ("&thetasym;"), and how far past the end of a
// piece the encoder's fixed-size stores may reach.
constexpr int64_t kLongestPiece = 10;
constexpr int64_t kStoreReach = 16;

// The reference of a unit the encoder does not write as itself, at p (the piece table
// covers plain units too); returns the end of it. Its stores reach kStoreReach bytes.
char *EscapeUnit(uint16_t unit, char *p) {
  const uint16_t piece =
      unit <= qxj::kHighestEscapeCode ? qxj::encoderpieceofunit[unit] : qxj::kDecimalPiece;
  if (piece != qxj::kDecimalPiece) {
    const qxj::EscapeReference &ref = qxj::encoderpieces[piece];
    std::memcpy(p, ref.bytes, 16);
    return p + ref.length();
  }
  return p + qxj::DecimalReference(unit, p);
}

// Encodes `count` units into memory at p that has room for kLongestPiece bytes per
// unit plus kStoreReach; returns the end of what was written.
char *EncodeUnits(const uint16_t *u, int64_t count, char *p) {
  static_assert(qxj::kHtmlUnitStoreReach <= kStoreReach);
  return qxj::EncodeHtmlUnits(u, count, p, EscapeUnit);
}

// One unit through the ordinary appends, for the moments the buffer may have to grow.
void EncodeUnitByAppends(qxj::AsciiStringHandle &out, uint16_t u) {
  if (u == '\'') {
    // HTML 4 has no name for the apostrophe, so it is always written as a number.
    qxj::AddEntityReference(out, "#39");
  } else if (const qxj::EscapeCode *row = qxj::EscapeCodeForUnit(u)) {
    qxj::AddEntityReference(out, row->name);
  } else if (u > 127) {
    char name[8];
    DecimalName(u, name);
    qxj::AddEntityReference(out, name);
  } else {
    const char byte = static_cast<char>(u);
    qxj::AddBinary(out, &byte, 1);
  }
}

// The encoding of valid UTF-8 text of `units` UTF-16 units from its bytes: the same
// result as of those units, growing (or dropping) the buffer at the same units. The
// buffer grows only in an append that needs more than its capacity; a unit written
// straight into the room kept below never would, so growth depends on the units
// alone, not on how they are split into stretches. A stretch of at most `fit` bytes
// holds at most `fit` units (no character has more units than bytes) and so has room,
// and it ends before a whole character; where not even one character is that short,
// its units go through the appends one by one, as the units' way takes them there.
REALstring EncodeFromUtf8(const unsigned char *bytes, int32_t length, int32_t units) {
  if (units <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(units);
  if (capacity < 0) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(capacity, kEncodingASCII)) return nullptr;

  // A leading U+FEFF or U+FFFE is skipped as the units' way skips it (the views never
  // hand out such text, so this only keeps the two ways alike).
  const bool mark = length >= 3 && bytes[0] == 0xEF &&
                    ((bytes[1] == 0xBB && bytes[2] == 0xBF) ||
                     (bytes[1] == 0xBF && bytes[2] == 0xBE));
  int32_t i = mark ? 3 : 0;
  while (i < length && out.handle != nullptr) {
    const int64_t fit = (qxj::AsciiRoom(out) - kStoreReach) / kLongestPiece;
    int64_t end = fit < length - i ? i + fit : length;
    while (end > i && end < length && (bytes[end] & 0xC0) == 0x80) --end;
    if (end <= i) {
      const qxj::Utf8Character c = qxj::ReadUtf8Character(bytes + i);
      for (int k = 0; k < c.count; ++k) EncodeUnitByAppends(out, c.units[k]);
      i += c.length;
      continue;
    }
    char *p = qxj::LockTail(out);
    if (p == nullptr) break;
    qxj::UnlockTail(out, qxj::EncodeHtmlUtf8(bytes + i, static_cast<int32_t>(end - i),
                                             reinterpret_cast<unsigned char *>(p)));
    i = static_cast<int32_t>(end);
  }
  return out.Finish();
}

// The decoded text of `units` units written as UTF-8 by `decode` into a block of
// `bound` bytes, on a host the plugin builds UTF-8 for: the host's conversion of the
// decoded units would give that same string, with the limits of the units' way.
// *done false (and nil) sends the caller the units' way, which then decides: an
// unpaired surrogate, a text whose units might be too many for that way to write as
// UTF-8 itself (never more units come out than go in), a failed block or build.
template <class Decode>
REALstring DecodeToUtf8(int32_t units, int64_t bound, Decode decode, bool *done) {
  *done = false;
  if (qxj::Utf16ToUtf8Bound(units) > qxj::kMaxAllocation) return nullptr;
  qxj::ScratchBuffer out(bound, qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int64_t written = decode(out.data());
  if (written < 1) return nullptr;
  return qxj::BuildUTF8Result(out.data(), written, done);
}


}  // namespace

extern "C" {

REALstring EncodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
  int32_t stored_bytes = 0, stored_units = 0;
  if (const unsigned char *stored = text.StoredUTF8(&stored_bytes, &stored_units))
    return EncodeFromUtf8(stored, stored_bytes, stored_units);
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(capacity, kEncodingASCII)) return nullptr;

  int32_t i = (units[0] == 0xFEFF || units[0] == 0xFFFE) ? 1 : 0;
  while (i < n && out.handle != nullptr) {
    // As many units as surely fit without growth go straight into the buffer; near
    // the capacity, units go one by one through the appends, which grow the buffer
    // exactly when the unit-by-unit encoding would.
    const int64_t fit = (qxj::AsciiRoom(out) - kStoreReach) / kLongestPiece;
    if (fit <= 0) {
      EncodeUnitByAppends(out, units[i]);
      ++i;
      continue;
    }
    const int64_t count = fit < n - i ? fit : n - i;
    char *p = qxj::LockTail(out);
    if (p == nullptr) break;
    qxj::UnlockTail(out, EncodeUnits(units + i, count, p) - p);
    i += static_cast<int32_t>(count);
  }
  return out.Finish();
}

REALstring DecodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
  // Both quick readings write UTF-8 results; without that, the text's bytes are not
  // worth checking.
  const bool utf8_results = qxj::BuildsUTF8Directly();
  int32_t stored_bytes = 0, stored_units = 0;
  const unsigned char *stored =
      utf8_results ? text.StoredUTF8(&stored_bytes, &stored_units) : nullptr;
  bool done = false;
  if (stored != nullptr) {
    REALstring result = DecodeToUtf8(stored_units, qxj::DecodeReferencesUtf8Bound(stored_bytes),
                                     [&](unsigned char *out) {
                                       return qxj::DecodeReferencesUtf8(stored, stored_bytes, out);
                                     },
                                     &done);
    if (done) return result;
  }
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  // Units without an unpaired surrogate: their UTF-8 form is decoded as UTF-8 text is,
  // the same references over the same characters, and that is the quicker reading. Text
  // already read from its own bytes would fail here for the same reason it failed there.
  if (utf8_results && stored == nullptr) {
    qxj::ScratchBuffer utf8(qxj::Utf16ToUtf8Bound(n), qxj::ScratchBuffer::kUninitialized);
    const int32_t bytes = utf8.ok() ? qxj::Utf16ToUtf8(units, n, utf8.data()) : -1;
    if (bytes >= 1) {
      REALstring result = DecodeToUtf8(n, qxj::DecodeReferencesUtf8Bound(bytes),
                                       [&](unsigned char *out) {
                                         return qxj::DecodeReferencesUtf8(utf8.data(), bytes, out);
                                       },
                                       &done);
      if (done) return result;
    }
  }
  qxj::UnicodeStringHandle out;
  if (!out.Create(capacity)) return nullptr;

  // Every step writes one unit and reads at least one, so a stretch of input no
  // longer than the room never makes the buffer grow (and the starting capacity holds
  // the whole text). The copy of runs stores up to this many units ahead of what it keeps.
  constexpr int64_t kAhead = qxj::kCopyUnitsStoreReach;
  int32_t i = 0;
  while (i < n && out.handle != nullptr) {
    const int64_t room = qxj::UnicodeRoom(out) - kAhead;
    if (room <= 0) {
      const qxj::ReferenceStep step = (units[i] != kAmpersand || i == n - 1)
                                            ? qxj::ReferenceStep{units[i], 1}
                                            : qxj::ReadReference(units, n, i);
      qxj::Add(out, step.unit);
      i += step.advance;
      continue;
    }
    const int32_t stop = static_cast<int32_t>(room < n - i ? i + room : n);
    uint16_t *const begin = qxj::LockTail(out);
    if (begin == nullptr) break;
    uint16_t *q = begin;
    while (i < stop) {
      // Runs without '&' are copied a block at a time, maybe past `stop` (by less than
      // the room kept), before the next one is looked for.
      const int64_t run = qxj::CopyUnitsUntilAmpersand(units + i, n - i, stop - i, q);
      i += static_cast<int32_t>(run);
      q += run;
      if (i >= stop) break;
      if (i == n - 1) {
        *q++ = kAmpersand;
        ++i;
        break;
      }
      const qxj::ReferenceStep step = qxj::ReadReference(units, n, i);
      *q++ = step.unit;
      i += step.advance;
    }
    qxj::UnlockTail(out, q - begin);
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
  return qxj::HtmlReadyLength(bytes.data(), bytes.length()) == bytes.length() ? 1 : 0;
}

}  // extern "C"
