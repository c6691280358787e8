// Both directions index a table directly: byte to unit through the 256-entry table,
// unit to byte through a 65536-entry index built from that table at compile time.
#include "codecs/charset.h"

#include <array>
#include <cstdint>

#include "codecs/charset_tables.h"
#include "frame/byte_view.h"
#include "frame/scratch_buffer.h"
#include "frame/string_builder.h"
#include "frame/text_view.h"

namespace qxj {
namespace {

// Unit-to-byte index of a table: the lowest byte whose entry is the unit, so that the
// lookup agrees with a search of the table from entry 0 upwards. Entry 0 of both
// tables is U+0000, which lets the index store "no byte" as 0: only U+0000 itself
// maps to the byte 0.
using ByteIndex = std::array<uint8_t, 65536>;

constexpr ByteIndex BuildByteIndex(const CharsetTable &table) {
  ByteIndex index{};
  for (int k = 255; k >= 1; --k) index[table[k]] = static_cast<uint8_t>(k);
  index[table[0]] = 0;
  return index;
}

static_assert(escapecharsISO8859[0] == 0 && escapecharsCP1252[0] == 0);
static_assert(BuildByteIndex(escapecharsCP1252)[0x20AC] == 0x80);
static_assert(BuildByteIndex(escapecharsCP1252)[0x0080] == 0);

template <const CharsetTable &kTable>
REALstring EncodingTo(REALstring s) {
  static constexpr ByteIndex kIndex = BuildByteIndex(kTable);
  rbText text(s);
  const int32_t n = text.UTF16Length();
  if (n == 0 || 2 * static_cast<int64_t>(n) > 0x7FFFFFFF) return nullptr;
  const uint16_t *units = text.UTF16();
  // At most one byte per unit.
  ScratchBuffer out(n);
  if (!out.ok()) return nullptr;
  unsigned char *bytes = out.data();
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t u = units[i];
    const uint8_t b = kIndex[u];
    if (b != 0 || u == 0) bytes[written++] = b;
  }
  return BuildHostString(bytes, written, kEncodingRawBytes);
}

// The decoder's block is n + 1024 bytes and, whenever fewer than two bytes are free
// before a unit, grows to the bytes used + 1025; a growth to 2,147,483,633 bytes or
// more gives nil. The output is sized once here, so this tells whether such a failing
// growth would come before the last unit, keeping the same limit on input size.
// Growths happen at the first even offset past n + 1022 and every 1024 bytes after.
bool GrowthFailsBeforeEnd(int64_t n) {
  const int64_t last_offset = 2 * n - 2;
  const int64_t first = (n % 2 == 0) ? n + 1024 : n + 1023;
  if (last_offset < first) return false;
  const int64_t last_growth = first + (last_offset - first) / 1024 * 1024;
  return last_growth + 1025 >= 2147483633;
}

REALstring DecodingTo(REALstring s, const CharsetTable &table) {
  rbData view(s);
  const int32_t n = view.length();
  if (n == 0 || static_cast<int64_t>(n) + 1024 > 0x7FFFFFFF) return nullptr;
  const int64_t size = 2 * static_cast<int64_t>(n);
  if (size > kMaxStringLength || GrowthFailsBeforeEnd(n)) return nullptr;
  ScratchBuffer out(size);
  if (!out.ok()) return nullptr;
  uint16_t *units = out.as<uint16_t>();
  const unsigned char *bytes = view.data();
  for (int32_t i = 0; i < n; ++i) units[i] = table[bytes[i]];
  return REALBuildUnicodeString(units, size, kEncodingUTF16);
}

}  // namespace
}  // namespace qxj

extern "C" {

REALstring EncodingToISO8859(REALstring s) {
  return qxj::EncodingTo<qxj::escapecharsISO8859>(s);
}

REALstring DecodingToISO8859(REALstring s) {
  return qxj::DecodingTo(s, qxj::escapecharsISO8859);
}

REALstring EncodingToCP1252(REALstring s) {
  return qxj::EncodingTo<qxj::escapecharsCP1252>(s);
}

REALstring DecodingToCP1252(REALstring s) {
  return qxj::DecodingTo(s, qxj::escapecharsCP1252);
}

}  // extern "C"
