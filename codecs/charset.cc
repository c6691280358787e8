// Both directions index a table directly: byte to unit through the 256-entry table,
// unit to byte through a 65536-entry index built from that table at compile time. The
// encoders read a UTF-8 argument's own bytes where those decide its units, and the
// units otherwise; the decoders write UTF-8 themselves where the host would give the
// same string, and otherwise hand the host UTF-16 units to convert.
#include "codecs/charset.h"

#include <array>
#include <cstdint>

#include "codecs/charset_encode_kernels.h"
#include "codecs/charset_kernels.h"
#include "codecs/charset_tables.h"
#include "codecs/charset_unit_kernels.h"
#include "frame/byte_view.h"
#include "frame/limits.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"

namespace qxj {
namespace {

// True when bytes 0x80..0x9F stand for the units of the same value (Latin-1).
constexpr bool C1IsIdentity(const CharsetTable &table) {
  for (int b = 0x80; b <= 0x9F; ++b) {
    if (table[b] != b) return false;
  }
  return true;
}
static_assert(C1IsIdentity(escapecharsISO8859) && !C1IsIdentity(escapecharsCP1252));

// The charset's bytes of a text, from its UTF-16 units or from valid UTF-8 bytes that
// decide them: the same bytes, character for character, at most one for each unit
// and for each byte.
int32_t ToCharset(const CharsetByteIndex &index, const uint16_t *units, int32_t n,
                  unsigned char *out) {
  // Windows-1252 has other characters at 0x80..0x9F; ISO 8859-1 keeps them as they are.
  return UnitsToCharset(index.bytes.data(), index.latin1_shape == CharsetByteIndex::kC1Kept,
                        units, n, out);
}
int32_t ToCharset(const CharsetByteIndex &index, const unsigned char *utf8, int32_t n,
                  unsigned char *out) {
  static_assert(Utf8ToCharsetBound(1) == 1);
  return Utf8ToCharset(index, utf8, n, out);
}

// The encoding of a text of n units or bytes and `units` UTF-16 units. The size check
// is on the units whatever the form, so that both forms give nil alike.
template <class Unit>
REALstring Encode(const CharsetByteIndex &index, const Unit *text, int32_t n, int32_t units) {
  if (units == 0 || 2 * static_cast<int64_t>(units) > kMaxAllocation) return nullptr;
  SmallScratchBuffer out(n, ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  return BuildHostString(out.data(), ToCharset(index, text, n, out.data()), kEncodingRawBytes);
}

// The argument's own UTF-8 bytes where they decide its units, its units otherwise.
REALstring EncodingTo(REALstring s, const CharsetByteIndex &index) {
  rbText text(s);
  int32_t length, stored_units;
  if (const unsigned char *in = text.StoredUTF8(&length, &stored_units))
    return Encode(index, in, length, stored_units);
  const int32_t n = text.UTF16Length();
  return Encode(index, text.UTF16(), n, n);
}

// The decoder's block is n + 1024 bytes and, whenever fewer than two bytes are free
// before a unit, grows to the bytes used + 1025; a growth to 2,147,483,633 bytes or
// more gives nil. The output is sized once here, so this tells whether such a failing
// growth would come before the last unit, keeping the same limit on input size.
// Growths happen at the first even offset past n + 1022 and every 1024 bytes after.
bool GrowthFailsBeforeEnd(int64_t n) {
  const int64_t last_offset = 2 * n - 2;
  const int64_t first = (n % 2 == 0) ? n + kBlockSlack : n + kBlockSlack - 1;
  if (last_offset < first) return false;
  const int64_t last_growth = first + (last_offset - first) / kBlockSlack * kBlockSlack;
  return last_growth + kBlockSlack + 1 >= kBufferLimit;
}

// Units of the n bytes at `bytes`, through the table. Both tables are the identity
// outside 0x80..0x9F, so runs without such bytes are only widened.
void WidenThrough(const CharsetTable &table, const unsigned char *bytes, int32_t n,
                  uint16_t *units) {
  WidenThroughTable(table, C1IsIdentity(table), bytes, n, units);
}

// The decoded text written as UTF-8 by the plugin: the host's conversion of these
// units (never a surrogate) gives the same bytes and label. Nil when that text would be
// too long for a string, which the host's conversion could not hold either; `*built`
// false when the caller should go the host's way after all (no room for the bound, or
// the host did not build the string).
REALstring DecodeToUTF8(const CharsetUtf8Table &table, const unsigned char *bytes, int32_t n,
                        bool *built) {
  *built = false;
  SmallScratchBuffer out(CharsetToUtf8Bound(table, n), ScratchBuffer::kUninitialized);
  if (!out.ok()) return nullptr;
  return BuildUTF8Result(out.data(), CharsetToUtf8(table, bytes, n, out.data()), built);
}

REALstring DecodingTo(REALstring s, const CharsetTable &table, const CharsetUtf8Table &utf8) {
  rbData view(s);
  const int32_t n = view.length();
  if (n == 0 || static_cast<int64_t>(n) + kBlockSlack > kMaxAllocation) return nullptr;
  const int64_t size = 2 * static_cast<int64_t>(n);
  if (size > kMaxStringLength || GrowthFailsBeforeEnd(n)) return nullptr;
  if (BuildsUTF8Directly()) {
    bool built;
    REALstring result = DecodeToUTF8(utf8, view.data(), n, &built);
    if (built) return result;
  }
  SmallScratchBuffer out(size);
  if (!out.ok()) return nullptr;
  uint16_t *units = out.as<uint16_t>();
  const unsigned char *bytes = view.data();
  WidenThrough(table, bytes, n, units);
  return REALBuildUnicodeString(units, size, kEncodingUTF16);
}

}  // namespace
}  // namespace qxj

extern "C" {

REALstring EncodingToISO8859(REALstring s) {
  return qxj::EncodingTo(s, qxj::kISO8859Index);
}

REALstring DecodingToISO8859(REALstring s) {
  return qxj::DecodingTo(s, qxj::escapecharsISO8859, qxj::kISO8859Utf8);
}

REALstring EncodingToCP1252(REALstring s) {
  return qxj::EncodingTo(s, qxj::kCP1252Index);
}

REALstring DecodingToCP1252(REALstring s) {
  return qxj::DecodingTo(s, qxj::escapecharsCP1252, qxj::kCP1252Utf8);
}

}  // extern "C"
