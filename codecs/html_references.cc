// One reader of references for UTF-16 units and for UTF-8 bytes: where the bytes of
// a reference's window are all ASCII they are its units, and the same code reads them;
// a window with any other character is widened to units first, so that every length
// and limit is counted in units exactly as for UTF-16 text.
#include "codecs/html_references.h"

#include <bit>
#include <cstring>

#include "codecs/html_entity_table.h"
#include "simd/utf_character.h"

namespace qxj {
namespace {

constexpr uint16_t kAmpersand = '&';
constexpr uint16_t kSemicolon = ';';
// Numeric references are short: "#" and five decimal digits, or "#x" and four hex
// digits, is as much as one UTF-16 unit needs.
constexpr int32_t kLongestNumericBody = 6;
// The units a reference's body may span after the '&', the ';' included.
constexpr int32_t kWindow = kLongestEscapeName + 1;

int DigitValue(uint32_t unit, bool hex) {
  if (unit >= '0' && unit <= '9') return static_cast<int>(unit - '0');
  if (hex && unit >= 'A' && unit <= 'F') return static_cast<int>(unit - 'A' + 10);
  if (hex && unit >= 'a' && unit <= 'f') return static_cast<int>(unit - 'a' + 10);
  return -1;
}

// The unit named by a numeric body ("#65", "#x41", "#65abc"), or 0 when the body does
// not name one: no number, a '-' anywhere in it, or a value beyond one UTF-16 unit.
template <class Unit>
uint16_t NumericReference(const Unit *body, int32_t length) {
  if (length < 1 || length > kLongestNumericBody || body[0] != '#') return 0;
  const bool hex = length >= 2 && body[1] == 'x';
  int32_t value = 0;
  bool negative = false;
  for (int32_t i = hex ? 2 : 1; i < length; ++i) {
    if (body[i] == '-') {
      negative = true;
      continue;
    }
    const int digit = DigitValue(body[i], hex);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + digit;  // at most five digits: no overflow
  }
  if (negative || value < 1 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// The reading itself. For bytes, *widen is set (and the step meaningless) when a byte
// of the window is not ASCII.
template <class Unit>
inline ReferenceStep Read(const Unit *units, int32_t n, int32_t amp, bool *widen) {
  // The scan for the ';' also packs the units into a name key.
  const int32_t stop = n - amp < kWindow + 1 ? n : amp + kWindow + 1;
  uint64_t key = 0;
  bool nameable = true;  // only units 1..127 can spell a name
  int32_t j = amp + 1;
  for (; j < stop; ++j) {
    const uint32_t u = units[j];
    if (sizeof(Unit) == 1 && u >= 0x80) {
      *widen = true;
      return {0, 0};
    }
    if (u == kSemicolon) break;
    if (u - 1 > 126) nameable = false;
    // A ninth unit wraps onto the first byte, but such a body is never looked up.
    key |= static_cast<uint64_t>(u & 0xFF) << (8 * ((j - amp - 1) & 7));
  }
  const bool closed = j < stop;
  const int32_t rest = n - amp - 1;
  const int32_t length = closed ? j - amp - 1 : rest <= kLongestEscapeName ? rest : 0;
  if (length > 0) {
    const Unit *body = units + amp + 1;
    uint16_t unit = 0;
    const EscapeCode *row = nameable ? EscapeCodeForKey(key) : nullptr;
    if (row != nullptr) {
      unit = static_cast<uint16_t>(row->code);
    } else {
      unit = NumericReference(body, length);
    }
    if (unit != 0) return {unit, 1 + length + (closed ? 1 : 0)};
  }
  // Not a reference: the '&' stands for itself and the rest is read as text.
  return {kAmpersand, 1};
}

// The reference at in[amp] of valid UTF-8 whose window holds a character beyond
// ASCII: up to kWindow + 1 units from the '&' on (one more where the last character
// is a pair), read as units. A window cut short while text remains is as good as the
// whole text: the body can reach no further, and the rest is long either way.
ReferenceStep ReadWidened(const unsigned char *in, int32_t n, int32_t amp) {
  uint16_t units[kWindow + 2];
  int32_t starts[kWindow + 3];  // byte offset of each unit; advances end at characters
  int32_t m = 0;
  int32_t i = amp;
  while (i < n && m < kWindow + 1) {
    const Utf8Character c = ReadUtf8Character(in + i);
    starts[m] = i;
    units[m++] = c.units[0];
    if (c.count == 2) {
      starts[m] = i + c.length;  // never an advance's end: bodies end at ';' or the text's end
      units[m++] = c.units[1];
    }
    i += c.length;
  }
  starts[m] = i;
  bool unused = false;
  const ReferenceStep step = Read(units, m, 0, &unused);
  return {step.unit, starts[step.advance] - amp};
}

// Eight bytes as one little-endian word (the byte at p in the low bits), and which of a
// word's bytes are zero: the lowest flag is exact, flags above a zero byte may be
// false, so only the lowest one is ever used.
static_assert(std::endian::native == std::endian::little);
inline uint64_t Load8(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
inline uint64_t ZeroBytes(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// Read's answer for bytes from two word loads, where sixteen bytes follow the '&': the
// ';' among the nine bytes after it, and the body before it as the name key. A byte
// beyond ASCII in the body, or among the nine bytes when no ';' is there, asks for
// the widened reading. Without a ';' the rest of the text is longer than any body, so
// the '&' stands for itself.
// `a` holds the eight bytes after the '&', `b` the ninth in its low byte (and
// anything above), `body` the text after the '&' for a numeric body.
template <class Unit>
inline ReferenceStep ReadWords(uint64_t a, uint64_t b, const Unit *body, bool *widen) {
  const uint64_t semis = ZeroBytes(a ^ (kOnes * ';'));
  int32_t length;
  if (semis != 0) {
    length = std::countr_zero(semis) / 8;
  } else if ((b & 0xFF) == ';') {
    length = 8;
  } else {
    if (((a & kHighs) | (b & 0x80)) != 0) *widen = true;
    return {kAmpersand, 1};
  }
  if (length == 0) return {kAmpersand, 1};
  const uint64_t kept = length == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
  if ((a & kHighs & kept) != 0) {
    *widen = true;
    return {0, 0};
  }
  // No name starts with '#', and only such a body is a number: one lookup or the other.
  uint16_t unit = 0;
  if ((a & 0xFF) == '#') {
    unit = NumericReference(body, length);
  } else if ((ZeroBytes(a) & kept) == 0) {
    const EscapeCode *row = EscapeCodeForKey(a & kept);
    if (row != nullptr) unit = static_cast<uint16_t>(row->code);
  }
  if (unit != 0) return {unit, 2 + length};
  return {kAmpersand, 1};
}

// The UTF-8 form of a unit that is no surrogate, stored as four bytes of which the
// first 1..3 count.
inline int PutUtf8(uint32_t u, unsigned char *p) {
  unsigned char bytes[4] = {};
  const int length = EncodeUtf8(u, bytes);
  std::memcpy(p, bytes, 4);
  return length;
}

}  // namespace

ReferenceStep ReadReference(const uint16_t *units, int32_t n, int32_t amp) {
  bool unused = false;
  return Read(units, n, amp, &unused);
}

// Every step writes at most three bytes for what it reads: a copied byte for itself, a
// lone '&' for itself, and a reference, which takes at least two bytes ('&' and a
// body of one unit or more), one UTF-8 character of up to three. The stores reach up
// to eight bytes past what they keep.
int64_t DecodeReferencesUtf8Bound(int32_t n) { return 2 * static_cast<int64_t>(n) + 16; }

int64_t DecodeReferencesUtf8(const unsigned char *in, int32_t n, unsigned char *out) {
  int64_t o = 0;
  int32_t i = 0;
  while (i < n) {
    // Eight bytes at a time are copied whole while no '&' is among them; the copy of
    // the bytes from the '&' on is overwritten by what the reference stands for. The
    // bound leaves room for the store that reaches past what is kept.
    while (n - i >= 8) {
      const uint64_t v = Load8(in + i);
      std::memcpy(out + o, &v, 8);
      const uint64_t amps = ZeroBytes(v ^ (kOnes * '&'));
      if (amps == 0) {
        i += 8;
        o += 8;
        continue;
      }
      const int32_t k = std::countr_zero(amps) / 8;
      i += k;
      o += k;
      break;
    }
    while (i < n && in[i] != '&') out[o++] = in[i++];
    if (i >= n) break;
    if (i == n - 1) {
      out[o++] = '&';
      break;
    }
    bool widen = false;
    ReferenceStep step = n - i > 16 ? ReadWords(Load8(in + i + 1), Load8(in + i + 9), in + i + 1, &widen)
                                    : Read(in, n, i, &widen);
    if (widen) step = ReadWidened(in, n, i);
    if (step.unit >= 0xD800 && step.unit <= 0xDFFF) return -1;
    o += PutUtf8(step.unit, out + o);
    i += step.advance;
  }
  return o;
}

}  // namespace qxj
