// HTML character references: encoder, decoder and readiness test.
#include "codecs/html_entities.h"

#include "codecs/entity_append.h"
#include "codecs/html_encode_kernels.h"
#include "codecs/html_encode_steps.h"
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

// The starting capacity for n units, or -1 when it would not fit a buffer.
int32_t InitialCapacity(int32_t n) {
  const int64_t capacity = 2 * static_cast<int64_t>(n) + qxj::kHTMLInitialSlack;
  return capacity > qxj::kMaxAllocation ? -1 : static_cast<int32_t>(capacity);
}

using qxj::kHtmlLongestPiece;
using qxj::kHtmlStoreReach;

// One unit through the ordinary appends, for the moments the buffer may have to grow:
// a unit written as itself as one byte, a reference through the entity appender.
void EncodeUnitByAppends(qxj::AsciiStringHandle &out, uint16_t u) {
  unsigned char piece[kHtmlLongestPiece + kHtmlStoreReach];
  const int64_t length = qxj::html_steps::WritePiece(u, piece) - piece;
  if (length == 1) {
    qxj::AddBinary(out, piece, 1);
    return;
  }
  piece[length - 1] = '\0';  // the ';', which the appender writes
  qxj::AddEntityReference(out, reinterpret_cast<const char *>(piece) + 1);
}

// A leading U+FEFF or U+FFFE is skipped. (The views hand out no UTF-8 that starts with
// one, so for bytes this only keeps the two forms alike.)
int32_t MarkLength(const uint16_t *u, int32_t) { return u[0] == 0xFEFF || u[0] == 0xFFFE ? 1 : 0; }
int32_t MarkLength(const unsigned char *b, int32_t n) {
  return n >= 3 && b[0] == 0xEF && ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && b[2] == 0xBE))
             ? 3
             : 0;
}

// The encoding of a text of n elements and `units` UTF-16 units. The buffer grows only
// in an append that needs more than its capacity; a unit written straight into the
// room kept below never would, so growth depends on the units alone, not on how many
// are written straight or which form they come in. The encoder writes straight for as
// long as the room holds the next character; where it does not, that character's
// units go through the appends one by one.
template <class Unit>
REALstring Encode(const Unit *in, int32_t n, int32_t units) {
  if (units <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(units);
  if (capacity < 0) return nullptr;
  qxj::AsciiStringHandle out;
  if (!out.Create(capacity, kEncodingASCII)) return nullptr;

  int64_t i = MarkLength(in, n);
  while (i < n && out.handle != nullptr) {
    const int64_t room = qxj::AsciiRoom(out);
    if (room < qxj::kHtmlCharacterRoom) {
      const qxj::Utf8Character c = qxj::html_steps::CharacterAt(in + i);
      for (int k = 0; k < c.count; ++k) EncodeUnitByAppends(out, c.units[k]);
      i += c.length;
      continue;
    }
    char *p = qxj::LockTail(out);
    if (p == nullptr) break;
    unsigned char *start = reinterpret_cast<unsigned char *>(p), *end = start;
    i += qxj::EncodeHtmlInRoom(in + i, n - i, &end, room);
    qxj::UnlockTail(out, end - start);
  }
  return out.Finish();
}

// The decoded text of valid UTF-8 as UTF-8, on a host the plugin builds UTF-8 for: the
// host's conversion of the decoded units would give that same string, with the limits
// of the units' way. *done false (and nil) sends the caller the units' way, which then
// decides: a reference to a surrogate, a text whose units might be too many for that
// way to write as UTF-8 itself (never more units come out than go in), a failed block
// or build.
REALstring DecodeUtf8(const unsigned char *in, int32_t n, int32_t units, bool *done) {
  *done = false;
  if (qxj::Utf16ToUtf8Bound(units) > qxj::kMaxAllocation) return nullptr;
  qxj::SmallScratchBuffer out(qxj::DecodedUtf8Bound(n), qxj::ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  const int64_t written = qxj::DecodeReferences(in, n, out.data());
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
    return Encode(stored, stored_bytes, stored_units);
  const int32_t n = text.UTF16Length();
  return Encode(text.UTF16(), n, n);
}

REALstring DecodingToHTML(REALstring s) {
  if (s == nullptr) return nullptr;
  qxj::rbText text(s);
  // Where the plugin builds UTF-8 results itself, the text goes to the decoder as valid
  // UTF-8: its own bytes where they decide it, else its units written as UTF-8 (the
  // quicker reading of the two, the same references over the same characters). Text
  // that fails there goes as units; text read from its own bytes would fail as units
  // written as UTF-8 for the same reason, so they are not tried.
  if (qxj::BuildsUTF8Directly()) {
    bool done = false;
    int32_t bytes = 0, units = 0;
    if (const unsigned char *stored = text.StoredUTF8(&bytes, &units)) {
      REALstring result = DecodeUtf8(stored, bytes, units, &done);
      if (done) return result;
    } else if ((units = text.UTF16Length()) >= 1) {
      qxj::SmallScratchBuffer utf8(qxj::Utf16ToUtf8Bound(units), qxj::ScratchBuffer::kUninitialized);
      bytes = utf8.ok() ? qxj::Utf16ToUtf8(text.UTF16(), units, utf8.data()) : -1;
      REALstring result = bytes >= 1 ? DecodeUtf8(utf8.data(), bytes, units, &done) : nullptr;
      if (done) return result;
    }
  }
  const int32_t n = text.UTF16Length();
  const uint16_t *units = text.UTF16();
  if (n <= 0) return nullptr;
  const int32_t capacity = InitialCapacity(n);
  if (capacity < 0) return nullptr;
  qxj::UnicodeStringHandle out;
  if (!out.Create(capacity)) return nullptr;
  // The starting capacity holds every unit decoded (no more come out than go in) and
  // the stores past them, so the buffer never grows.
  static_assert((qxj::kHTMLInitialSlack - (qxj::kUnitAppendReserve - 2)) / 2 >=
                qxj::kDecodeStoreReach);
  if (uint16_t *p = qxj::LockTail(out)) qxj::UnlockTail(out, qxj::DecodeReferences(units, n, p));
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
