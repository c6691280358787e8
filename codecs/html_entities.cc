// HTML character references: encoder, decoder and readiness test.
#include "codecs/html_entities.h"

#include <bit>
#include <cstring>

#include "codecs/entity_append.h"
#include "codecs/html_entity_table.h"
#include "codecs/html_references.h"
#include "frame/buffer_writer.h"
#include "frame/byte_view.h"
#include "frame/growable_buffer.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"
#include "frame/host_api.h"
#include "simd/simd.h"
#include "simd/utf_transcode.h"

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

// "&#" + decimal + ";" for a unit above 127 (three to five digits) as one 8-byte
// store, without branches; returns its length.
int DecimalReference(uint32_t value, char *out) {
  const uint32_t d0 = value / 10000, r0 = value % 10000;
  const uint32_t d1 = r0 / 1000, r1 = r0 % 1000;
  const uint32_t d2 = r1 / 100, r2 = r1 % 100;
  const uint32_t d3 = r2 / 10, d4 = r2 % 10;
  // Five digits, the first in the low byte; the leading zeros are shifted out.
  const uint64_t five = (uint64_t{d0} | uint64_t{d1} << 8 | uint64_t{d2} << 16 |
                         uint64_t{d3} << 24 | uint64_t{d4} << 32) + 0x3030303030ull;
  const int digits = 3 + (value >= 1000) + (value >= 10000);
  const uint64_t kept = five >> (8 * (5 - digits));
  const uint64_t text = 0x2326ull | kept << 16 | uint64_t{';'} << (8 * (digits + 2));
  unsigned char bytes[8];
  for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(text >> (8 * k));
  std::memcpy(out, bytes, 8);
  return digits + 3;
}

// Encodes `count` units into memory at p that has room for kLongestPiece bytes per
// unit plus kStoreReach; returns the end of what was written.
char *EncodeUnits(const uint16_t *u, int64_t count, char *p) {
  const uint16_t *const end = u + count;
  for (;;) {
    uint32_t plain = 0;  // bit k set: unit k of the block is written as itself
    int32_t block = 0;
#if defined(QXJ_SIMD_X86)
    if (end - u >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
      const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
      __m128i markup = _mm_cmpeq_epi16(v, _mm_set1_epi16('"'));
      markup = _mm_or_si128(markup, _mm_cmpeq_epi16(v, _mm_set1_epi16('&')));
      markup = _mm_or_si128(markup, _mm_cmpeq_epi16(v, _mm_set1_epi16('\'')));
      markup = _mm_or_si128(markup, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
      markup = _mm_or_si128(markup, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
      const __m128i keep = _mm_andnot_si128(markup, _mm_cmpeq_epi16(high, _mm_setzero_si128()));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(keep));
      if (mask == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(v, v));
        u += 8;
        p += 8;
        continue;
      }
      block = 8;
      plain = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(keep, _mm_setzero_si128())));
    }
#endif
    if (block == 0) {
      if (u == end) break;
      block = 1;
      plain = 0;  // the piece table covers plain units too
    }
    for (int32_t k = 0; k < block; ++k) {
      const uint16_t unit = u[k];
      if ((plain >> k) & 1u) {
        *p++ = static_cast<char>(unit);
        continue;
      }
      const uint16_t piece =
          unit <= qxj::kHighestEscapeCode ? qxj::encoderpieceofunit[unit] : qxj::kDecimalPiece;
      if (piece != qxj::kDecimalPiece) {
        const qxj::EscapeReference &ref = qxj::encoderpieces[piece];
        std::memcpy(p, ref.bytes, 16);
        p += ref.length();
      } else {
        p += DecimalReference(unit, p);
      }
    }
    u += block;
  }
  return p;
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

// Index of the first '&' in units[i, limit), or limit.
int32_t FindAmpersand(const uint16_t *units, int32_t i, int32_t limit) {
  while (i < limit && units[i] != kAmpersand) ++i;
  return i;
}

}  // namespace

extern "C" {

REALstring EncodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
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
  int32_t stored_bytes, stored_units;
  const unsigned char *stored = text.DecidingUTF8(&stored_bytes, &stored_units);
  // Valid UTF-8 whose result the plugin may write as UTF-8: straight from the bytes to
  // UTF-8, with the units' limits. Every other case, and a failure on the way, goes the
  // units' way, which then decides; so do texts whose decoded units might be too many
  // for the units' way to write as UTF-8 itself (never more units come out than go in).
  if (stored != nullptr && qxj::BuildsUTF8Directly() &&
      qxj::Utf16ToUtf8Bound(stored_units) <= qxj::kMaxAllocation) {
    if (InitialCapacity(stored_units) < 0) return nullptr;
    qxj::ScratchBuffer out(qxj::DecodeReferencesUtf8Bound(stored_bytes),
                           qxj::ScratchBuffer::kUninitialized);
    if (out.ok()) {
      const int64_t written = qxj::DecodeReferencesUtf8(stored, stored_bytes, out.data());
      if (written > qxj::kMaxStringLength) return nullptr;
      if (written >= 1) {
        REALstring result =
            qxj::BuildHostString(out.data(), static_cast<int32_t>(written), kEncodingUTF8);
        if (result != nullptr) return result;
      }
    }
  }
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  qxj::UnicodeStringHandle out;
  if (!out.Create(capacity)) return nullptr;

  // Every step writes one unit and reads at least one, so a stretch of input no
  // longer than the room never makes the buffer grow (and the starting capacity holds
  // the whole text). The fast loop also stores eight units ahead of what it keeps.
  constexpr int64_t kAhead = 8;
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
#if defined(QXJ_SIMD_X86)
      // Runs without '&': copy eight units at a time while looking for the next one.
      bool found = false;
      while (i + 8 <= n && i < stop) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q), v);
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(kAmpersand))));
        if (mask == 0) {
          i += 8;
          q += 8;
          continue;
        }
        const int k = std::countr_zero(mask) / 2;
        i += k;
        q += k;
        found = true;
        break;
      }
      if (i >= stop) break;
      if (!found) {
        const int32_t amp = FindAmpersand(units, i, stop);
        while (i < amp) *q++ = units[i++];
        if (i >= stop) break;
      }
#else
      const int32_t amp = FindAmpersand(units, i, stop);
      while (i < amp) *q++ = units[i++];
      if (i >= stop) break;
#endif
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
  const unsigned char *data = bytes.data();
  int32_t i = 0;
#if defined(QXJ_SIMD_X86)
  for (; i + 16 <= bytes.length(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
    // 0x00 and 0x80..0xFF are the signed bytes below 1.
    __m128i bad = _mm_cmplt_epi8(v, _mm_set1_epi8(1));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    if (_mm_movemask_epi8(bad) != 0) return 0;
  }
#endif
  for (; i < bytes.length(); ++i) {
    switch (data[i]) {
      case 0x00:
      case '"':
      case '&':
      case '\'':
      case '<':
      case '>':
        return 0;
      default:
        if (data[i] >= 0x80) return 0;
    }
  }
  return 1;
}

}  // extern "C"
